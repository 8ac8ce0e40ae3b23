/*
 * Tests how the basic renderer turns features into drawings, and how the layer composes those into
 * the image it shows. Up to a threshold of features a paint is done within the call; beyond it,
 * slices are drawn on ticks of FrameTicker, which tests step by hand to look at the states in
 * between. Pans shift the layer instead of repainting its features, so several tests compare
 * pictures from before, during and after a pan. Each test builds its own VectorFixture, where one
 * map unit is one pixel at the start and map y becomes image row height minus y.
 */
#include "LogCapture.h"
#include "VectorFixture.h"

#include "mapcore/render/BasicRenderer.h"
#include "mapcore/render/DrawingSurface.h"
#include "mapcore/render/SurfaceItem.h"
#include "mapcore/vector/TextGeometry.h"

#include <QPainter>
#include <QtTest>

namespace {
// Tells whether the feature has something drawn at present. A geometry without graphics and one
// whose graphics were cleared both count as blank, so the result goes back to false once a feature
// has left the view and been cleared.
bool drawn(Feature* f)
{
    for (Geometry* g : f->geometries())
        if (g->graphics() && !g->graphics()->isEmpty())
            return true;
    return false;
}

int drawnCount(const QList<Feature*>& features)
{
    int n = 0;
    for (Feature* f : features)
        n += drawn(f) ? 1 : 0;
    return n;
}

// Null if the layer was given a renderer of another kind; callers create the layer with
// BASIC_RENDERER and use the result directly.
BasicRenderer* rendererOf(VectorLayer* layer)
{
    return dynamic_cast<BasicRenderer*>(layer->renderer());
}

// The shown image's pixel at a map point (one unit per pixel, 300 pixels high).
QRgb at(VectorLayer* layer, double x, double y)
{
    const QImage& image = layer->layerImage().image();
    // Holds for a view with west and south at 0. The casts truncate: (13.5, 7) reads column 13,
    // row 293.
    return image.pixel(int(x), int(300 - y));
}

SurfaceItem* rubberBand(VectorLayer* layer)
{
    for (QGraphicsItem* child : layer->childItems())
        if (auto* band = dynamic_cast<SurfaceItem*>(child))
            return band;
    return nullptr;
}

// Lays 10-unit squares in rows of 25, 15 units apart, so neighbours leave a gap of 5. Index 0
// covers 2 to 12 both ways, index 26 starts at (17, 17). 300 squares reach up to y 177 and 650 up
// to y 387.
void fillLayer(BasicVectorLayer* layer, int count)
{
    for (int i = 0; i < count; ++i)
        VectorFixture::square(layer, (i % 25) * 15 + 2, (i / 25) * 15 + 2, 10);
}
}

class TestBasicRenderer : public QObject {
    Q_OBJECT
private slots:
    void onePassUpToSeuil();
    void progressiveBeyondSeuil_data();
    void progressiveBeyondSeuil();
    void progressiveFirstTurnLeavesTheDrawingsAlone();
    void panDuringProgressiveMovesLayerOnly();
    void shownImageKeptUntilProgressiveEnds();
    void repaintDuringPanReachesImage();
    void panShowsTheImageWithoutTheFeatureNodes();
    void panKeepsNodesThatPaintThemselves();
    void panMovesNoMoreNodesWithMoreFeatures();
    void featureSentToTheBackAtRestIsRedrawnUnderTheOthers();
    void newFullPaintReplacesRunningOne();
    void featuresFreedDuringAProgressivePaintAreLeftOut();
    void partialPaintOfNoFeature();
    void skippedVertexKeepsIndexMapping();
    void levelOfDetailResetAfterEachGeometry();
    void shortRingsDrawNoEdge();
    void polygonBeingDrawnHidesClosingEdges();
    void pointsOnDrawLayersAreNotDrawn();
    void editionLineIsDashed();
    void renderEveryKindOffscreen();
    void patternFillAndSelectionLayerStroke();
    void selectedBeforeFirstPaintGetsItsOwnStyleBack_data();
    void selectedBeforeFirstPaintGetsItsOwnStyleBack();
};

void TestBasicRenderer::onePassUpToSeuil()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    // 300 is the last count still painted within the call; the finished event belongs to
    // progressive paints, so its count stays 0.
    fillLayer(layer, 300);
    int finished = 0;
    layer->renderer()->addEventListener(RendererConstants::RENDERING_FINISHED, [&finished](Event&) { ++finished; });
    layer->paint();
    QCOMPARE(drawnCount(layer->getFeatures()), 300);
    QVERIFY(!layer->renderer()->isRendering());
    QVERIFY(!FrameTicker::getInstance()->isRunning());
    QCOMPARE(finished, 0);
}

void TestBasicRenderer::progressiveBeyondSeuil_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("drawnAfterEachFrame");
    QTest::newRow("301: 300 then 1") << 301 << QList<int>{300, 301};
    QTest::newRow("650: three frames") << 650 << QList<int>{300, 600, 650};
}

void TestBasicRenderer::progressiveBeyondSeuil()
{
    QFETCH(int, count);
    QFETCH(QList<int>, drawnAfterEachFrame);
    // The 650 squares reach y 387, above the fixture's default height of 300, and features outside
    // the view would not be drawn and counted.
    VectorFixture fx(400, 1000);
    fx.map->setExtent(MapExtent(1000, 0, 400, 0));
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    fillLayer(layer, count);
    int finished = 0;
    layer->renderer()->addEventListener(RendererConstants::RENDERING_FINISHED, [&finished](Event&) { ++finished; });
    layer->paint();
    // Nothing before the first frame after the call.
    QCOMPARE(drawnCount(layer->getFeatures()), 0);
    QVERIFY(layer->renderer()->isRendering());
    for (int i = 0; i < drawnAfterEachFrame.size(); ++i) {
        // Checked before each tick, the last one included, so the event can only have come with
        // the final slice.
        QCOMPARE(finished, 0);
        FrameTicker::getInstance()->tick();
        QCOMPARE(drawnCount(layer->getFeatures()), drawnAfterEachFrame[i]);
    }
    QCOMPARE(finished, 1);
    QVERIFY(!layer->renderer()->isRendering());
    QVERIFY(!FrameTicker::getInstance()->isRunning());
}

// The call of a progressive paint touches no feature: they are cleared frame by
// frame with the slices. By its end, a feature that left the view is blank and
// its old drawing, where the new view shows other places, is not in the image.
void TestBasicRenderer::progressiveFirstTurnLeavesTheDrawingsAlone()
{
    VectorFixture fx(400, 1000);
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    fillLayer(layer, 650);
    // Stands alone, right of and above the grid, with its centre near pixel (387, 192), since 1000
    // - 807.5 is 192.5.
    Feature* leaving = VectorFixture::square(layer, 380, 800, 15);
    // A threshold this high makes the paint for the next extent run in one pass, so that the later
    // one starts with all 651 drawings in place.
    rendererOf(layer)->setSeuil(1 << 30);
    fx.map->setExtent(MapExtent(1000, 0, 400, 0));
    QCOMPARE(drawnCount(layer->getFeatures()), 651);
    QVERIFY(qAlpha(layer->layerImage().image().pixel(387, 192)) > 0);
    rendererOf(layer)->setSeuil(BasicRenderer::DEFAULT_SEUIL);
    int finished = 0;
    layer->renderer()->addEventListener(RendererConstants::RENDERING_FINISHED, [&finished](Event&) { ++finished; });

    // 500 units south: the grid stays in view, the lone square leaves it.
    fx.map->setExtent(MapExtent(500, -500, 400, 0));
    QVERIFY(layer->renderer()->isRendering());
    QCOMPARE(drawnCount(layer->getFeatures()), 651);

    // The 650 squares in view take slices of 300, 300 and 50.
    QCOMPARE(VectorFixture::runFrames(), 3);
    QCOMPARE(finished, 1);
    QVERIFY(!drawn(leaving));
    QCOMPARE(drawnCount(layer->getFeatures()), 650);
    QCOMPARE(layer->layerImage().shownFrame().north, 500.0);
    // In the new view this pixel is the map point (387, 308), to the right of the grid, whose
    // squares end at x 372. Colour here would be left over from the old picture.
    QCOMPARE(qAlpha(layer->layerImage().image().pixel(387, 192)), 0);
    // The grid, 500 pixels higher.
    QVERIFY(qAlpha(layer->layerImage().image().pixel(7, 493)) > 0);
}

void TestBasicRenderer::panDuringProgressiveMovesLayerOnly()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    // One feature over the threshold, so the paint is still waiting for its two frames when the
    // pan arrives.
    fillLayer(layer, 301);
    layer->paint();
    fx.map->onPanned(QPointF(12, -3));
    QCOMPARE(layer->pos(), QPointF(12, -3));
    QVERIFY(layer->renderer()->isStopRendering());
    QVERIFY(!layer->mouseEnabled());
    // The progressive paint goes on and its end puts the layer back.
    QCOMPARE(VectorFixture::runFrames(), 2);
    QCOMPARE(drawnCount(layer->getFeatures()), 301);
    QCOMPARE(layer->pos(), QPointF(0, 0));
    QVERIFY(!layer->renderer()->isStopRendering());
}

void TestBasicRenderer::shownImageKeptUntilProgressiveEnds()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    fillLayer(layer, 301);
    layer->paint();
    VectorFixture::runFrames();
    // (7, 7) is the middle of the first square; column 13 lies in the gap between x 12 and 17.
    const QRgb filled = at(layer, 7, 7);
    QVERIFY(qAlpha(filled) > 0);
    QCOMPARE(qAlpha(at(layer, 13.5, 7)), 0);

    // The view moves 5 units west: the features move 5 pixels right.
    fx.map->setExtent(MapExtent(300, 0, 395, -5));
    QVERIFY(layer->renderer()->isRendering());
    const LayerImage::Frame shown = layer->layerImage().shownFrame();
    // The frame of the image on show still starts at west 0, because it is replaced only when the
    // last slice is done.
    QCOMPARE(shown.west, 0.0);
    // Meanwhile the old image is placed for the new view.
    QImage out(400, 300, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        layer->paint(&p, nullptr, nullptr);
    }
    // With west at -5, column 15 is x 10, inside the first square, and column 4 is x -1, outside
    // the grid. An image left unshifted would give the reverse: column 15 in the gap, column 4
    // inside the square.
    QVERIFY(qAlpha(out.pixel(15, 293)) > 0);
    QCOMPARE(qAlpha(out.pixel(4, 293)), 0);

    VectorFixture::runFrames();
    QCOMPARE(layer->layerImage().shownFrame().west, -5.0);
    QVERIFY(qAlpha(layer->layerImage().image().pixel(15, 293)) > 0);
}

void TestBasicRenderer::repaintDuringPanReachesImage()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    Feature* f = VectorFixture::square(layer, 10, 10, 20);
    layer->paint();
    // Calls the layer's own paint, bypassing the scene, so the picture is in layer coordinates and
    // the pan offset does not show. The same pixel (10, 285) can thus be read before and during
    // the pan.
    auto paintLayer = [layer] {
        QImage out(400, 300, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        layer->paint(&p, nullptr, nullptr);
        return out;
    };
    // The left edge, stroked in the default blue.
    const QRgb before = paintLayer().pixel(10, 285);
    QVERIFY(qAlpha(before) > 0 && qBlue(before) > qRed(before));
    fx.map->onPanned(QPointF(30, 0));
    // Selected while the map is dragged: the image follows (a red stroke).
    fx.map->selectionManager()->addSelectable(f);
    // No paint is asked for here; selecting the feature is enough to bring the image up to date.
    const QRgb after = paintLayer().pixel(10, 285);
    QVERIFY(qRed(after) > qBlue(after));
}

namespace {
// Draws through the scene, so item positions, opacity and stacking count, unlike a direct call of
// the layer's paint. The white ground and equal rectangles give a one-to-one picture that can be
// compared pixel by pixel.
QImage renderScene(QGraphicsScene& scene)
{
    QImage out(400, 300, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter p(&out);
    scene.render(&p, QRectF(0, 0, 400, 300), QRectF(0, 0, 400, 300));
    return out;
}

// Hit test at a scene point, reporting the item even when others lie above it.
bool under(QGraphicsScene& scene, const QPointF& p, QGraphicsItem* item)
{
    return scene.items(p).contains(item);
}
}

// Moved by a pan, the layer is drawn by its image node, at the layer's opacity,
// and the scene passes over its features; back at rest they take the pointer again.
void TestBasicRenderer::panShowsTheImageWithoutTheFeatureNodes()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    Feature* f = VectorFixture::square(layer, 10, 10, 20);
    Geometry* g = VectorFixture::first(f);
    layer->paint();
    layer->setOpacity(0.5);
    // The reference picture, taken at opacity 0.5; later comparisons with the whole of it need
    // that opacity set again.
    const QImage still = renderScene(fx.scene);
    QVERIFY(under(fx.scene, QPointF(20, 280), g));

    fx.map->onPanned(QPointF(30, 0));
    QVERIFY(layer->isShowingImageNode());
    QCOMPARE(layer->opacity(), 0.5);
    QCOMPARE(fx.map->getLayerAlphaById(0), 0.5);
    QVERIFY(!under(fx.scene, QPointF(50, 280), g));
    const QImage panned = renderScene(fx.scene);
    // The square spans columns 10 to 30 and moves to 40 to 60. Its middle must look as before at
    // column 50, and column 20 must now show bare ground, as column 5 did: no second copy is left
    // behind.
    QCOMPARE(panned.pixel(50, 280), still.pixel(20, 280));
    QCOMPARE(panned.pixel(20, 280), still.pixel(5, 280));

    // Set while panned: kept for the image and after the pan.
    layer->setOpacity(0.25);
    QCOMPARE(layer->opacity(), 0.25);
    QVERIFY(renderScene(fx.scene).pixel(50, 280) != still.pixel(20, 280));
    // Offsets add up, so panning back by 30 ends the pan state at offset 0 without a call of
    // onStopPanning.
    fx.map->onPanned(QPointF(-30, 0));
    QVERIFY(!layer->isShowingImageNode());
    QCOMPARE(layer->opacity(), 0.25);
    layer->setOpacity(0.5);
    QVERIFY(under(fx.scene, QPointF(20, 280), g));
    QCOMPARE(renderScene(fx.scene), still);

    fx.map->onPanned(QPointF(5, 5));
    fx.map->onStopPanning();
    QVERIFY(!layer->isShowingImageNode());
    QCOMPARE(layer->pos(), QPointF(0, 0));
    QCOMPARE(renderScene(fx.scene), still);
    // The map goes while panned: the image node is freed once, with it.
    fx.map->onPanned(QPointF(7, 0));
    QVERIFY(layer->isShowingImageNode());
}

// A text draws itself, outside the image: its layer keeps its nodes drawn when panned.
void TestBasicRenderer::panKeepsNodesThatPaintThemselves()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    auto* f = new Feature(layer);
    // The geometry attaches itself to the feature in its constructor, so the pointer is not kept.
    new TextGeometry(f, VectorFixture::points({{50, 250}}));
    layer->addFeature(f);
    layer->paint();
    fx.map->onPanned(QPointF(30, 0));
    QCOMPARE(layer->pos(), QPointF(30, 0));
    QVERIFY(!layer->isShowingImageNode());
    QCOMPARE(layer->QGraphicsObject::opacity(), 1.0);
    fx.map->onStopPanning();
    // Known from the image's last look at the nodes.
    layer->layerImage();
    fx.map->onPanned(QPointF(30, 0));
    QVERIFY(!layer->isShowingImageNode());
}

// At every pan step and frame Qt goes over the children of the node that moves
// (the layer): their number must not grow with the features, which still move
// with the layer, and are found at rest where they are drawn.
void TestBasicRenderer::panMovesNoMoreNodesWithMoreFeatures()
{
    VectorFixture fx;
    auto* few = fx.layer<BasicVectorLayer>("few", RendererConstants::BASIC_RENDERER);
    auto* many = fx.layer<BasicVectorLayer>("many", RendererConstants::BASIC_RENDERER);
    fillLayer(few, 2);
    fillLayer(many, 300);
    few->paint();
    many->paint();
    QCOMPARE(many->childItems().size(), few->childItems().size());

    // Square 299 starts at (362, 167), with its centre at scene point (367, 128). Panned by (30,
    // -4) it lands on (397, 124), still inside the 400 pixel wide picture.
    Geometry* g = VectorFixture::first(many->getFeatures().last());
    const QRectF rest = g->sceneBoundingRect();
    QVERIFY(!rest.isEmpty());
    QVERIFY(under(fx.scene, rest.center(), g));
    const QImage still = renderScene(fx.scene);
    fx.map->onPanned(QPointF(30, -4));
    QVERIFY(many->isShowingImageNode());
    QCOMPARE(g->sceneBoundingRect(), rest.translated(30, -4));
    const QImage panned = renderScene(fx.scene);
    QCOMPARE(panned.pixel(rest.center().toPoint() + QPoint(30, -4)), still.pixel(rest.center().toPoint()));
    fx.map->onStopPanning();
    QCOMPARE(g->sceneBoundingRect(), rest);
    QVERIFY(under(fx.scene, rest.center(), g));
    QCOMPARE(renderScene(fx.scene), still);
}

// At rest an unchanged layer is not compared node by node at each repaint: a
// change of stacking order alone still reaches the image.
void TestBasicRenderer::featureSentToTheBackAtRestIsRedrawnUnderTheOthers()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    Feature* red = VectorFixture::square(layer, 10, 10, 20);
    Feature* blue = VectorFixture::square(layer, 20, 20, 20);
    // Both styles are opaque, so the overlap shows the colour of the upper square alone. Red
    // covers 10 to 30 and blue 20 to 40, and pixel (25, 275) is the map point (25, 25), inside
    // both.
    const GeometryStyle redStyle(0xFF0000, 1, 0xFF0000, 1, 1);
    const GeometryStyle blueStyle(0x0000FF, 1, 0x0000FF, 1, 1);
    VectorFixture::first(red)->setGeometryStyle(&redStyle);
    VectorFixture::first(blue)->setGeometryStyle(&blueStyle);
    layer->paint();
    // Blue, added last, lies on top where they overlap.
    QCOMPARE(renderScene(fx.scene).pixel(25, 275), qRgb(0, 0, 255));
    // No layer paint is called between the two pictures.
    blue->bringToBack();
    QCOMPARE(renderScene(fx.scene).pixel(25, 275), qRgb(255, 0, 0));
}

void TestBasicRenderer::newFullPaintReplacesRunningOne()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    fillLayer(layer, 301);
    int finished = 0;
    layer->renderer()->addEventListener(RendererConstants::RENDERING_FINISHED, [&finished](Event&) { ++finished; });
    layer->paint();
    // Draws 300 of the 301, leaving the paint one slice short when the view changes.
    FrameTicker::getInstance()->tick();
    // Zoomed in on one corner: few features left in view, painted in one pass.
    fx.map->setExtent(MapExtent(30, 0, 40, 0));
    QVERIFY(!layer->renderer()->isRendering());
    QVERIFY(!FrameTicker::getInstance()->isRunning());
    // Squares drawn by the earlier slice but now out of view must be blank again. The 40 by 30
    // view is reached by columns starting at 2, 17 and 32 and rows starting at 2 and 17.
    QCOMPARE(drawnCount(layer->getFeatures()), int(layer->getFeaturesInExtent().size()));
    // Stays 0: the replaced paint does not report an end, and the one-pass paint sends no event.
    QCOMPARE(finished, 0);
}

// An offline layer reloaded while its last paint is still spread over frames:
// the features it dropped are freed, and the paint and the image pass over them.
void TestBasicRenderer::featuresFreedDuringAProgressivePaintAreLeftOut()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    // Slices of two turn six features into three frames, so after one tick four features are still
    // waiting to be drawn.
    rendererOf(layer)->setSeuil(2);
    fillLayer(layer, 6);
    layer->paint();
    FrameTicker::getInstance()->tick();
    QList<QPointer<Feature>> dropped;
    for (Feature* f : layer->getFeatures())
        dropped << f;
    layer->removeAllFeaturesBulk();
    Feature* kept = VectorFixture::square(layer, 300, 200, 20);
    // Delivers the posted events now, so that deletions left to them are done before the remaining
    // frames run.
    QCoreApplication::sendPostedEvents();
    for (const QPointer<Feature>& f : dropped)
        QVERIFY(f.isNull());
    VectorFixture::runFrames();
    QVERIFY(!layer->renderer()->isRendering());
    layer->paint();
    QVERIFY(drawn(kept));
    QVERIFY(qAlpha(at(layer, 310, 210)) > 0);
    QCOMPARE(qAlpha(at(layer, 7, 7)), 0);
}

void TestBasicRenderer::partialPaintOfNoFeature()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    fillLayer(layer, 3);
    layer->paint();
    // An empty list is a partial paint of nothing, unlike a call without a list, which repaints
    // the layer.
    layer->paint(QList<Feature*>{});
    QCOMPARE(drawnCount(layer->getFeatures()), 3);
    QVERIFY(!layer->renderer()->isRendering());
}

void TestBasicRenderer::skippedVertexKeepsIndexMapping()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    Feature* f = VectorFixture::paintedPolygonWithAVertexTooClose(layer);
    Geometry* g = VectorFixture::first(f);
    QCOMPARE(g->pointsView().size(), 3);
    // View index 2 is map vertex 3, since (200, 104) was skipped; (150, 200) lies at pixel row 300
    // - 200 = 100. Using the view index on the map points would return the skipped vertex.
    QCOMPARE(g->pointsView()[2], QPointF(150, 100));
    QCOMPARE(g->sysIndexOfViewIndex(2), 3);
    // A vertex found in pixels is the same vertex in map units.
    const PointReference hit = f->hasPointAroundPointView(QPointF(151, 101));
    QCOMPARE(hit.index, 3);
    QCOMPARE(g->getPointSysAt(hit.index)->toPointF(), QPointF(150, 200));
    auto* probe = fx.scene.addRect(QRectF(145, 95, 10, 10), Qt::NoPen, QBrush(Qt::red));
    const QList<PointReference> inBox = layer->getIntersectingPoints(probe);
    QCOMPARE(inBox.size(), 1);
    QCOMPARE(inBox[0].index, 3);
}

void TestBasicRenderer::levelOfDetailResetAfterEachGeometry()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    Feature* f = VectorFixture::polygon(layer, {{10, 10}, {100, 10}, {200, 10}, {200, 100}, {200, 200}, {10, 200}});
    BasicRenderer* r = rendererOf(layer);
    r->setLevelOfDetail(RendererConstants::LOD_LOW);
    layer->paint();
    // Every second ring vertex after the first: 1, 3, 5.
    QCOMPARE(VectorFixture::first(f)->pointsView().size(), 4);
    // The kept vertices are 0, 1, 3 and 5, so the last view index, 3, stands for map vertex 5.
    QCOMPARE(VectorFixture::first(f)->sysIndexOfViewIndex(3), 5);
    QCOMPARE(r->levelOfDetail(), RendererConstants::LOD_NORMAL);
}

void TestBasicRenderer::shortRingsDrawNoEdge()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    Feature* one = VectorFixture::polygon(layer, {{10, 10}});
    Feature* two = VectorFixture::polygon(layer, {{50, 10}, {90, 10}});
    layer->paint();
    // The geometries do have graphics after the paint, but empty ones: one or two vertices give no
    // ring to fill or stroke.
    QVERIFY(VectorFixture::first(one)->graphics()->isEmpty());
    QVERIFY(VectorFixture::first(two)->graphics()->isEmpty());
    QVERIFY(!rubberBand(layer));

    // Being drawn and no longer a symbol: only the rubber band joins the two points.
    Geometry* g = VectorFixture::first(two);
    g->setIsBeingDrawn(true);
    g->setIsSymbol(false);
    layer->paint(QList<Feature*>{two});
    // The band is an item of its own under the layer, so the geometry's graphics stay empty while
    // the band is shown.
    QVERIFY(g->graphics()->isEmpty());
    SurfaceItem* band = rubberBand(layer);
    QVERIFY(band);
    QVERIFY(!band->graphics().isEmpty());
    // Ended: the band goes.
    g->setIsBeingDrawn(false);
    layer->paint(QList<Feature*>{two});
    QVERIFY(!rubberBand(layer));
}

void TestBasicRenderer::polygonBeingDrawnHidesClosingEdges()
{
    VectorFixture fx;
    // Fill opacity 0.2 gives an alpha near 51 and the full stroke 255, so the limits 100 and 230
    // below tell a filled pixel from a stroked one.
    fx.map->setDefaultGeometryStyle(GeometryStyle(0x0000FF, 0.2, 0x0000FF, 3, 1));
    auto* layer = fx.layer<DrawVectorLayer>("D");
    auto* f = new Feature(layer);
    auto* g = new PolygonGeometry(f);
    g->setIsBeingDrawn(true);
    g->setIsSymbol(false);
    for (const QPointF& p : {QPointF(100, 100), QPointF(200, 100), QPointF(200, 200)})
        g->pushSysPoint(Point::create(p));
    layer->addFeature(f);
    layer->paint();
    QVERIFY(qAlpha(at(layer, 150, 100)) > 230);      // first edge, stroked
    QVERIFY(qAlpha(at(layer, 175, 175)) < 100);      // closing edge, not stroked
    SurfaceItem* band = rubberBand(layer);
    QVERIFY(band);
    // Red, 10 pixels on from the last point, then 5 off.
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        band->graphics().replay(&p);
    }
    // The band runs down column 200 from the last point at row 100. Row 105 is in the first dash,
    // row 112 in the gap from 110 to 115, row 120 in the dash that starts at 115.
    QCOMPARE(image.pixel(200, 105), qRgba(255, 0, 0, 255));
    QCOMPARE(qAlpha(image.pixel(200, 112)), 0);
    QCOMPARE(image.pixel(200, 120), qRgba(255, 0, 0, 255));
}

void TestBasicRenderer::pointsOnDrawLayersAreNotDrawn()
{
    VectorFixture fx;
    auto* draw = fx.layer<DrawVectorLayer>("D");
    Feature* onDraw = VectorFixture::point(draw, {50, 50});
    draw->paint();
    QCOMPARE(VectorFixture::first(onDraw)->pointsView(), QList<QPointF>{QPointF(50, 250)});
    QVERIFY(!VectorFixture::first(onDraw)->graphics() || VectorFixture::first(onDraw)->graphics()->isEmpty());

    auto* basic = fx.layer<BasicVectorLayer>("B", RendererConstants::BASIC_RENDERER);
    Feature* onBasic = VectorFixture::point(basic, {50, 50});
    basic->paint();
    const QRectF circle = VectorFixture::first(onBasic)->graphics()->boundingRect();
    QCOMPARE(circle.center(), QPointF(50, 250));
    QVERIFY(qAbs(circle.width() - 11) < 1e-9); // radius 5 and a hairline
}

void TestBasicRenderer::editionLineIsDashed()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    Feature* parent = VectorFixture::line(layer, {{10, 10}, {100, 10}});
    auto* handle = new Feature(layer);
    auto* g = new LineStringGeometry(handle, VectorFixture::points({{0, 150}, {27, 150}}));
    // Having an edition parent is what sets this line apart from a plain one and gets it dashed.
    handle->setEditionFeatureParent(parent);
    layer->addFeature(handle);
    layer->paint(QList<Feature*>{handle});
    QImage image(60, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        static_cast<const DrawingSurface*>(g->graphics())->replay(&p);
    }
    // Dashes of 10 at 0 and 14, stopping 3 pixels short of the end.
    auto drawnAt = [&image](int x) { return qAlpha(image.pixel(x, 150)) > 0 || qAlpha(image.pixel(x, 149)) > 0; };
    // The line is 27 long, so the dashes cover 0 to 10 and 14 to 24. Column 12 is in the gap and
    // column 26 past the shortened end.
    QVERIFY(drawnAt(5));
    QVERIFY(!drawnAt(12));
    QVERIFY(drawnAt(19));
    QVERIFY(!drawnAt(26));
}

void TestBasicRenderer::renderEveryKindOffscreen()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    const GeometryStyle green(0x00FF00, 1, 0x000000, 4, 1);
    Feature* poly = VectorFixture::polygon(layer, {{20, 20}, {120, 20}, {120, 120}, {20, 120}},
                                           {{{50, 50}, {90, 50}, {90, 90}, {50, 90}}});
    VectorFixture::first(poly)->setFinalGeometryStyle(&green);
    Feature* line = VectorFixture::line(layer, {{150, 50}, {250, 50}});
    const GeometryStyle red(0xFF0000, 1, 0xFF0000, 4, 1);
    VectorFixture::first(line)->setFinalGeometryStyle(&red);
    Feature* point = VectorFixture::point(layer, {300, 50});
    const GeometryStyle blue(0x0000FF, 1, 0x0000FF, 0, 1);
    VectorFixture::first(point)->setFinalGeometryStyle(&blue);
    Feature* ellipse = VectorFixture::ellipse(layer, {300, 200}, 60, 20);
    VectorFixture::first(ellipse)->setFinalGeometryStyle(&blue);
    Feature* other = VectorFixture::square(layer, 150, 150, 60);
    VectorFixture::first(other)->setFinalGeometryStyle(&green);
    layer->paint();

    QCOMPARE(at(layer, 30, 35), qRgba(0, 255, 0, 255));     // polygon fill
    QCOMPARE(qAlpha(at(layer, 70, 70)), 0);                 // the hole left empty
    QCOMPARE(at(layer, 20, 70), qRgba(0, 0, 0, 255));       // outer stroke
    QCOMPARE(at(layer, 50, 70), qRgba(0, 0, 0, 255));       // hole's stroke
    QCOMPARE(at(layer, 200, 50), qRgba(255, 0, 0, 255));    // line
    QCOMPARE(qAlpha(at(layer, 200, 60)), 0);
    QCOMPARE(at(layer, 300, 50), qRgba(0, 0, 255, 255));    // point
    QCOMPARE(qAlpha(at(layer, 300, 58)), 0);
    QCOMPARE(at(layer, 300, 200), qRgba(0, 0, 255, 255));   // ellipse
    // The ellipse is 60 wide and 20 high: 25 to the side of the centre is inside the half-width of
    // 30, while 15 above is outside the half-height of 10. Swapped axes would fail both.
    QCOMPARE(at(layer, 325, 200), qRgba(0, 0, 255, 255));
    QCOMPARE(qAlpha(at(layer, 300, 215)), 0);
    QCOMPARE(at(layer, 150, 180), qRgba(0, 0, 0, 255));     // unselected square's stroke

    fx.map->selectionManager()->addSelectable(other);
    // Selecting repaints the square by itself; its fill stays and only the stroke changes, and
    // deselecting brings the black back.
    QCOMPARE(at(layer, 150, 180), qRgba(255, 0, 0, 255));   // selected: red stroke
    QCOMPARE(at(layer, 180, 180), qRgba(0, 255, 0, 255));   // same fill
    fx.map->selectionManager()->removeSelectable(other);
    QCOMPARE(at(layer, 150, 180), qRgba(0, 0, 0, 255));
}

void TestBasicRenderer::patternFillAndSelectionLayerStroke()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("S", RendererConstants::BASIC_RENDERER, {MapTypeOptions::SELECTION_LAYER});
    Feature* f = VectorFixture::square(layer, 10, 10, 100);
    layer->paint();
    Geometry* g = VectorFixture::first(f);
    // The selection-layer style, kept as the final style, then stroked black.
    QVERIFY(g->finalGeometryStyle());
    QCOMPARE(g->finalGeometryStyle()->patternType(), FillPattern::SQUARE);
    QCOMPARE(g->finalGeometryStyle()->stroke()->color(), 0xFF0000u);
    layer->paint();
    QCOMPARE(g->geometryStyle()->stroke()->color(), 0x000000u);
    // The tile's diagonal: (0, 0) black, (5, 0) the white fill at half opacity.
    const QRgb diagonal = at(layer, 10 + 20 + 0.5, 110 - 20 - 0.5);
    // The square's top left corner is pixel (10, 190); this one is (30, 210), 20 on in both
    // directions.
    QVERIFY(qRed(diagonal) < 40 && qAlpha(diagonal) > 200);
    const QRgb fill = at(layer, 10 + 25, 110 - 21);
    // Pixel (35, 211), where half opacity gives an alpha of about 128.
    QVERIFY(qAbs(qAlpha(fill) - 128) <= 2 && qRed(fill) > 120);
}

void TestBasicRenderer::selectedBeforeFirstPaintGetsItsOwnStyleBack_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("polygon") << int(GeometryType::POLYGON);
    QTest::newRow("line") << int(GeometryType::LINESTRING);
    QTest::newRow("point") << int(GeometryType::POINT);
    QTest::newRow("ellipse") << int(GeometryType::ELLIPSE);
    QTest::newRow("text") << int(GeometryType::TEXT);
}

// The selection colours are painted while selected; they never become the
// style the geometry keeps and sends to the server.
void TestBasicRenderer::selectedBeforeFirstPaintGetsItsOwnStyleBack()
{
    QFETCH(int, kind);
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    Feature* f = nullptr;
    switch (kind) {
    case GeometryType::POLYGON: f = VectorFixture::square(layer, 10, 10, 50); break;
    case GeometryType::LINESTRING: f = VectorFixture::line(layer, {{10, 10}, {60, 60}}); break;
    case GeometryType::POINT: f = VectorFixture::point(layer, {30, 30}); break;
    case GeometryType::ELLIPSE: f = VectorFixture::ellipse(layer, {30, 30}, 20, 10); break;
    // Text has no helper in VectorFixture, so it is built by hand; the numbers carried by the data
    // rows are GeometryType values.
    default:
        f = new Feature(layer);
        new TextGeometry(f, VectorFixture::points({{30, 30}}));
        layer->addFeature(f);
    }
    Geometry* g = VectorFixture::first(f);
    fx.map->selectionManager()->addSelectable(f);
    // Selecting painted the feature in the selection colours but saved no final style; the paint
    // after deselection saves one with the map's default colours.
    QVERIFY(!g->finalGeometryStyle());
    fx.map->selectionManager()->removeSelectable(f);
    layer->paint();
    const GeometryStyle& normal = *fx.map->defaultGeometryStyle();
    QVERIFY(g->finalGeometryStyle());
    QCOMPARE(g->finalGeometryStyle()->fill()->color(), normal.fill()->color());
    QCOMPARE(g->finalGeometryStyle()->stroke()->color(), normal.stroke()->color());
    QCOMPARE(g->geometryStyle()->fill()->color(), normal.fill()->color());
}

QTEST_MAIN(TestBasicRenderer)
#include "tst_BasicRenderer.moc"
