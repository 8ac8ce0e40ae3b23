/*
 * Checks, by single pixels and by counters, that a LayerImage paints the SurfaceItem children of a
 * layer into one image and does no more work than a change calls for. A test puts coloured shapes
 * under m_layer, gives the image a target rect and a frame, then brings it up to date in one go
 * with validate() or validateIfChanged(), or in slices with beginProgressive(), addReady() and
 * endProgressive(). setTarget() comes before either path. The counters fullReplays(),
 * partialReplays() and walks() tell a right picture reached cheaply from one reached by repainting
 * or comparing everything.
 */
#include "mapcore/vector/LayerFeatureNode.h"
#include "mapcore/render/LayerImage.h"
#include "mapcore/render/SurfaceItem.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {
// The defaults fit the 100 by 100 layer of init(): at zoom 1 a map unit is one pixel. Zoom counts
// units per pixel, so a smaller value enlarges the drawing.
LayerImage::Frame frame(double west = 0, double north = 100, double zoom = 1)
{
    return LayerImage::Frame{west, north, zoom, true};
}

// The new item belongs to its parent, so callers may drop the pointer. No line style is set, which
// leaves the edges without a stroke: a side of 10 at x = 0 fills pixels 0 to 9 and nothing beyond.
SurfaceItem* square(QGraphicsItem* parent, double x, double y, double side, quint32 color)
{
    auto* item = new SurfaceItem(parent);
    item->graphics().beginFill(color, 1);
    item->graphics().drawRect(x, y, side, side);
    item->graphics().endFill();
    return item;
}

// Replaces the whole drawing, so it can move the square as well as colour it. The item's own
// position stays as it is; only its graphics change, and without the clear() the old square would
// remain beside the new one.
void recolor(SurfaceItem* item, double x, double y, double side, quint32 color)
{
    item->graphics().clear();
    item->graphics().beginFill(color, 1);
    item->graphics().drawRect(x, y, side, side);
    item->graphics().endFill();
}

// Takes image pixels, not layer coordinates. The two agree in the tests that use it because their
// target starts at (0, 0) and zoom is 1.
QRgb px(const LayerImage& image, int x, int y)
{
    return image.image().pixel(x, y);
}

// Fully opaque ARGB values, so a pixel can be compared with the fill colour directly. Places where
// nothing may be drawn are tested by alpha alone.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kGreen = 0xFF00FF00;
}

// QtTest runs init() and cleanup() around every test function and every data row, so no items
// carry over from one to the next.
class TestLayerImage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void replaysOnlyWhatChanged();
    void hiddenAndRemovedNodesLeaveTheImage();
    void stackingOrderFollowsTheNodes();
    void imageDrawsNodesInsteadOfThemselves();
    void progressiveKeepsShownImageUntilDone();
    void progressiveReplaysInStackingOrder();
    void contentNodeChildrenTakeItsPlace_data();
    void contentNodeChildrenTakeItsPlace();
    void newTargetAbandonsProgressive();
    void workerPaintedImageEqualsOnePassImage();
    void bandedImageEqualsOneThreadImage_data();
    void bandedImageEqualsOneThreadImage();
    void workerFinishShownOnNextEventLoopTurn();
    void shownImagePlacedForCurrentView();
    void unchangedNodesAreNotWalked();
    void progressiveHandsOverNodesOutsideThePlan();
    void changeBetweenSlicesIsReplayedWhenShown();

private:
    QGraphicsScene* m_scene = nullptr;
    // Owned by m_scene once added, and with it the squares below it. It must not be deleted on its
    // own, and it dangles after cleanup() until the next init().
    QGraphicsRectItem* m_layer = nullptr;
};

void TestLayerImage::init()
{
    m_scene = new QGraphicsScene;
    m_layer = new QGraphicsRectItem(QRectF(0, 0, 100, 100));
    // Without a pen the item's bounding rect is exactly its rect; an outline would widen it by
    // half the pen width.
    m_layer->setPen(Qt::NoPen);
    m_scene->addItem(m_layer);
}

void TestLayerImage::cleanup()
{
    // Takes the layer and all its children along. The LayerImage objects are locals of the tests,
    // so they are already gone by now and never outlive the layer they were built on.
    delete m_scene;
    m_scene = nullptr;
}

void TestLayerImage::replaysOnlyWhatChanged()
{
    SurfaceItem* a = square(m_layer, 0, 0, 10, kRed);
    square(m_layer, 50, 50, 10, kBlue);
    LayerImage image(m_layer);
    image.setTarget(QRectF(0, 0, 100, 100), frame());
    image.validate();
    QCOMPARE(image.fullReplays(), 1);
    QCOMPARE(px(image, 5, 5), kRed);
    QCOMPARE(px(image, 55, 55), kBlue);

    // Nothing changed since the last call, so neither counter may move.
    image.validate();
    QCOMPARE(image.fullReplays(), 1);
    QCOMPARE(image.partialReplays(), 0);

    // The red square at 0..9 becomes a green one at 20..29. One partial replay has to cover both
    // places: pixel 5 must be emptied and pixel 25 filled, while the blue square stays untouched.
    recolor(a, 20, 0, 10, kGreen);
    image.validate();
    QCOMPARE(image.fullReplays(), 1);
    QCOMPARE(image.partialReplays(), 1);
    QCOMPARE(qAlpha(px(image, 5, 5)), 0);
    QCOMPARE(px(image, 25, 5), kGreen);
    QCOMPARE(px(image, 55, 55), kBlue);
}

void TestLayerImage::hiddenAndRemovedNodesLeaveTheImage()
{
    SurfaceItem* a = square(m_layer, 0, 0, 10, kRed);
    SurfaceItem* b = square(m_layer, 50, 50, 10, kBlue);
    LayerImage image(m_layer);
    image.setTarget(QRectF(0, 0, 100, 100), frame());
    image.validate();
    // Hiding sends no explicit notice to the image here; validate() has to find out by itself that
    // the node no longer counts, and that it is back after show().
    a->hide();
    image.validate();
    QCOMPARE(qAlpha(px(image, 5, 5)), 0);
    a->show();
    image.validate();
    QCOMPARE(px(image, 5, 5), kRed);
    // The node is destroyed while the image has it painted. The next validate() must clear its
    // area without using the dead pointer, and must leave the other node's pixels alone.
    delete b;
    image.validate();
    QCOMPARE(qAlpha(px(image, 55, 55)), 0);
    QCOMPARE(px(image, 5, 5), kRed);
}

void TestLayerImage::stackingOrderFollowsTheNodes()
{
    SurfaceItem* a = square(m_layer, 0, 0, 20, kRed);
    SurfaceItem* b = square(m_layer, 10, 10, 20, kBlue);
    LayerImage image(m_layer);
    image.setTarget(QRectF(0, 0, 100, 100), frame());
    image.validate();
    QCOMPARE(px(image, 15, 15), kBlue);
    // stackBefore() needs siblings, which these are, and puts b beneath a. The squares share
    // pixels 10..19, so (15, 15) turns from blue to red, while (25, 25) lies in b alone and stays
    // blue. The reorder must not cost a second full replay.
    b->stackBefore(a); // a comes to the top
    image.validate();
    QCOMPARE(px(image, 15, 15), kRed);
    QCOMPARE(px(image, 25, 25), kBlue);
    QCOMPARE(image.fullReplays(), 1);
}

void TestLayerImage::imageDrawsNodesInsteadOfThemselves()
{
    SurfaceItem* a = square(m_layer, 0, 0, 10, kRed);
    LayerImage image(m_layer);
    image.setTarget(QRectF(0, 0, 100, 100), frame());
    image.validate();
    // The flag stops the scene from calling the item's paint(), which would otherwise draw the
    // node a second time on top of the image. Hit testing goes by shape and is not affected by it.
    QVERIFY(a->flags() & QGraphicsItem::ItemHasNoContents);
    // Still found under the pointer.
    QVERIFY(m_scene->items(QPointF(5, 5)).contains(a));
}

void TestLayerImage::progressiveKeepsShownImageUntilDone()
{
    SurfaceItem* a = square(m_layer, 0, 0, 10, kRed);
    SurfaceItem* b = square(m_layer, 50, 50, 10, kBlue);
    LayerImage image(m_layer);
    image.setTarget(QRectF(0, 0, 100, 100), frame());
    image.validate();

    // From here on the image shown and the image being painted differ: the old frame has to stay
    // visible, with its old pixels, until endProgressive().
    image.setTarget(QRectF(0, 0, 100, 100), frame(-20));
    recolor(a, 20, 0, 10, kRed);
    recolor(b, 70, 50, 10, kBlue);
    image.beginProgressive({a, b});
    QVERIFY(image.isProgressive());
    image.addReady({a});
    image.validate(); // no effect while the repaint runs
    // Node a is already handed over in its new place, yet pixel (5, 5) must still show the old red
    // square. A half painted image never becomes visible.
    QCOMPARE(image.shownFrame(), frame());
    QCOMPARE(px(image, 5, 5), kRed);
    image.addReady({b});
    image.endProgressive();
    QVERIFY(!image.isProgressive());
    QCOMPARE(image.shownFrame(), frame(-20));
    QCOMPARE(qAlpha(px(image, 5, 5)), 0);
    QCOMPARE(px(image, 25, 5), kRed);
    QCOMPARE(px(image, 75, 55), kBlue);
    // Nothing is replayed again once shown.
    const int partial = image.partialReplays();
    image.validate();
    QCOMPARE(image.partialReplays(), partial);
}

void TestLayerImage::progressiveReplaysInStackingOrder()
{
    SurfaceItem* bottom = square(m_layer, 0, 0, 20, kRed);
    SurfaceItem* top = square(m_layer, 10, 10, 20, kBlue);
    LayerImage image(m_layer);
    image.setTarget(QRectF(0, 0, 100, 100), frame());
    // The plan lists the nodes top first, the reverse of how they must be painted. The overlap at
    // (15, 15) comes out blue only if the order is taken from the scene and not from this list or
    // from the order of addReady().
    image.beginProgressive({top, bottom});
    image.addReady({top}); // painted first, but waits for what lies under it
    image.addReady({bottom});
    image.endProgressive();
    QCOMPARE(px(image, 15, 15), kBlue);
    QCOMPARE(px(image, 5, 5), kRed);
}

void TestLayerImage::contentNodeChildrenTakeItsPlace_data()
{
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QPointF>("contentAt");
    QTest::newRow("full replay") << false << QPointF();
    QTest::newRow("progressive") << true << QPointF();
    QTest::newRow("content node moved") << false << QPointF(5, 0);
}

// The features are held one level down, under a content node: in the image
// they lie where that node lies among the layer's own children.
void TestLayerImage::contentNodeChildrenTakeItsPlace()
{
    QFETCH(bool, progressive);
    QFETCH(QPointF, contentAt);
    SurfaceItem* below = square(m_layer, 0, 0, 20, kRed);
    // The z values fix the order red, content node, green. Held squares then have to be painted
    // between the two siblings, although they are grandchildren of the layer.
    below->setZValue(-1);
    auto* content = new LayerFeatureNode(m_layer);
    content->setPos(contentAt);
    SurfaceItem* held = square(content, 10, 10, 20, kBlue);
    SurfaceItem* above = square(m_layer, 20, 20, 20, kGreen);
    above->setZValue(1);
    LayerImage image(m_layer);
    image.setContentNode(content);
    image.setTarget(QRectF(0, 0, 100, 100), frame());
    if (progressive) {
        // Only the held node is planned. The red and green squares are expected in the image all
        // the same.
        image.beginProgressive({held});
        image.addReady({held});
        image.endProgressive();
    } else {
        image.validate();
    }
    // Shifts the probes along with the content node. With dx = 5 the blue square spans 15..34, so
    // x = 17 is blue and x = 13 still shows red; with dx = 0 the probes are 12 and 8 around an
    // edge at 10.
    const int dx = int(contentAt.x());
    QCOMPARE(px(image, 5, 5), kRed);
    QCOMPARE(px(image, 12 + dx, 15), kBlue);
    QCOMPARE(px(image, 8 + dx, 15), kRed);
    QCOMPARE(px(image, 25, 25), kGreen);
    QCOMPARE(px(image, 25 + dx, 12), kBlue);
    QVERIFY(held->flags() & QGraphicsItem::ItemHasNoContents);
}

void TestLayerImage::newTargetAbandonsProgressive()
{
    SurfaceItem* a = square(m_layer, 0, 0, 10, kRed);
    LayerImage image(m_layer);
    image.setTarget(QRectF(0, 0, 100, 100), frame());
    image.beginProgressive({a});
    // A new target ends the running repaint at once. The two calls that follow come late, as from
    // a caller that has not noticed, and must neither bring back the old frame nor keep the new
    // one from being painted.
    image.setTarget(QRectF(0, 0, 100, 100), frame(5));
    QVERIFY(!image.isProgressive());
    image.addReady({a});
    image.endProgressive();
    QCOMPARE(image.shownFrame(), frame(5));
    QCOMPARE(px(image, 5, 5), kRed);
}

void TestLayerImage::shownImagePlacedForCurrentView()
{
    square(m_layer, 20, 20, 10, kRed);
    LayerImage image(m_layer);
    image.setTarget(QRectF(0, 0, 100, 100), frame(0, 100, 1));
    image.validate();

    // Draws the finished image for another view without setting a new target, so what is tested is
    // the placing and scaling of existing pixels, not a repaint.
    auto paintAt = [&image](const LayerImage::Frame& current) {
        QImage out(100, 100, QImage::Format_ARGB32);
        out.fill(Qt::transparent);
        QPainter p(&out);
        image.paint(&p, current);
        return out;
    };
    // The view moved 10 units east: the drawing lies 10 pixels further left.
    QImage moved = paintAt(frame(10, 100, 1));
    // The square at 20..29 now covers 10..19. Pixel 27 was red before the move and has to be
    // empty.
    QCOMPARE(moved.pixel(15, 25), kRed);
    QCOMPARE(qAlpha(moved.pixel(25 + 2, 25)), 0);
    // Zoomed in twice about the origin corner: twice the size.
    QImage zoomed = paintAt(frame(0, 100, 0.5));
    // At 0.5 units per pixel the square covers 40..59, so 50 lies inside and 30 in front of it.
    QCOMPARE(zoomed.pixel(50, 50), kRed);
    QCOMPARE(qAlpha(zoomed.pixel(30, 30)), 0);
}

// Strokes, hairlines, translucent and pattern fills, rings, curves and a moved node:
// the slices painted on the worker give the very pixels of one pass on the GUI thread.
void TestLayerImage::workerPaintedImageEqualsOnePassImage()
{
    QList<QGraphicsItem*> items;
    for (int i = 0; i < 40; ++i) {
        auto* item = new SurfaceItem(m_layer);
        DrawingSurface& g = item->graphics();
        g.lineStyle(i % 3, 0x123456 * (i + 1), 0.3 + (i % 5) * 0.15);
        if (i % 4 == 0) {
            QImage tile(4, 4, QImage::Format_ARGB32_Premultiplied);
            tile.fill(QColor(0, 200, 0, 128));
            g.beginBitmapFill(tile);
        } else {
            g.beginFill(0xFF8800 + i, 0.25 + (i % 3) * 0.3);
        }
        // Neighbours are offset by only 2.3 and 1.7 but measure 30.5 by 20.25, so they overlap
        // heavily. Since most fills and strokes let the colour below through, a shape painted
        // twice or out of order would change the result.
        g.drawRect(i * 2.3, i * 1.7, 30.5, 20.25);
        g.drawCircle(i * 2.3 + 15, i * 1.7 + 10, 6);
        g.moveTo(5 + i, 90);
        g.curveTo(40, 60 - i, 95 - i, 95);
        g.endFill();
        if (i % 7 == 0)
            item->setPos(3.5, -2.25);
        items.append(item);
    }
    LayerImage oneGo(m_layer);
    oneGo.setTarget(QRectF(-10, -10, 120, 120), frame());
    oneGo.validate();

    LayerImage sliced(m_layer);
    sliced.setTarget(QRectF(-10, -10, 120, 120), frame());
    sliced.beginProgressive(items);
    // Slices of seven in stacking order; mid() cuts the last one short, to items 35 to 39.
    for (qsizetype i = 0; i < items.size(); i += 7)
        sliced.addReady(items.mid(i, 7));
    sliced.endProgressive();
    // Compares whole images without tolerance, so even one differently rounded edge pixel fails.
    QCOMPARE(sliced.image(), oneGo.image());
}

void TestLayerImage::bandedImageEqualsOneThreadImage_data()
{
    QTest::addColumn<int>("bands");
    QTest::addColumn<QRectF>("target");
    QTest::newRow("2 bands") << 2 << QRectF(0, 0, 300, 400);
    // 401 rows do not divide by three, so the bands cannot all have the same height. The next row
    // adds an origin that is not on a whole pixel.
    QTest::newRow("3 bands, uneven rows") << 3 << QRectF(0, 0, 300, 401);
    QTest::newRow("8 bands, shifted target") << 8 << QRectF(-10.5, -7.25, 320, 415);
}

// Shapes across every band edge (hairlines, thick strokes, translucent and
// pattern fills, rings, curves, moved nodes): the bands give the very pixels
// of one painter on the whole image.
void TestLayerImage::bandedImageEqualsOneThreadImage()
{
    QFETCH(int, bands);
    QFETCH(QRectF, target);
    m_layer->setRect(target);
    for (int i = 0; i < 150; ++i) {
        auto* item = new SurfaceItem(m_layer);
        DrawingSurface& g = item->graphics();
        g.lineStyle(i % 3 == 0 ? 0 : (i % 3) * 1.5, 0x123456 * (i + 1), 0.3 + (i % 5) * 0.15);
        if (i % 6 == 0) {
            QImage tile(4, 4, QImage::Format_ARGB32_Premultiplied);
            tile.fill(QColor(0, 200, 0, 128));
            g.beginBitmapFill(tile);
        } else {
            g.beginFill(0xFF8800 + i, 0.25 + (i % 3) * 0.3);
        }
        // The remainders scatter the shapes over the whole target and the small fractions keep
        // them off the pixel grid. For i = 10, x is 370 % 290 + 0.37 * 3 = 81.11 and y is 530 %
        // 400 - 12 + 0.29 * 10 = 120.9.
        const double x = (i * 37) % 290 + 0.37 * (i % 7);
        const double y = (i * 53) % 400 - 12 + 0.29 * (i % 11);
        // Steps of 0.785 are about an eighth of a turn, giving a ring of eight points at least 60
        // units tall. With 415 rows in eight bands a band has about 52, so such shapes reach over
        // band edges.
        g.moveTo(x, y);
        for (int k = 1; k < 9; ++k)
            g.lineTo(x + 25 * std::cos(k * 0.785) + k * 0.13, y + (30 + i % 40) * std::sin(k * 0.785));
        g.drawCircle(x + 5, y + 3, 4 + i % 5);
        if (i % 5 == 0)
            g.curveTo(x + 40, y - 30, x + 60, y + 70);
        g.endFill();
        if (i % 4 == 1) {
            g.lineStyle(0, 0x000000, 1);
            g.moveTo(x - 20, y - 60);
            g.lineTo(x + 30, y + 90);
        }
        if (i % 9 == 0)
            item->setPos(3.5, -2.25);
    }
    // The limit is static and applies to every LayerImage, so it must be set before the validate()
    // it is meant for.
    LayerImage::setBandLimit(1);
    LayerImage oneThread(m_layer);
    oneThread.setTarget(target, frame());
    oneThread.validate();

    LayerImage::setBandLimit(bands);
    LayerImage banded(m_layer);
    banded.setTarget(target, frame());
    banded.validate();
    // Put back before the first comparison: a failing QCOMPARE leaves the function at once, and
    // the limit would carry over to the following rows and tests.
    LayerImage::setBandLimit(0);
    QCOMPARE(banded.fullReplays(), 1);
    QCOMPARE(banded.image(), oneThread.image());
}

void TestLayerImage::workerFinishShownOnNextEventLoopTurn()
{
    SurfaceItem* a = square(m_layer, 0, 0, 10, kRed);
    LayerImage image(m_layer);
    int shown = 0;
    image.setShownListener([&shown] { ++shown; });
    image.setTarget(QRectF(0, 0, 100, 100), frame());
    image.beginProgressive({a});
    image.addReady({a});
    image.endProgressive();
    // Ending the repaint does not yet show it. Elsewhere the image is read right after
    // endProgressive() and must be complete; here nothing reads it, so the listener has to be
    // called from the event loop that QTRY_COMPARE keeps running.
    QVERIFY(image.isFinishing());
    QTRY_COMPARE(shown, 1);
    QVERIFY(!image.isFinishing());
    // However many slices it took, a progressive repaint counts as one full replay.
    QCOMPARE(image.fullReplays(), 1);
    QCOMPARE(px(image, 5, 5), kRed);
}

void TestLayerImage::unchangedNodesAreNotWalked()
{
    SurfaceItem* a = square(m_layer, 0, 0, 10, kRed);
    LayerImage image(m_layer);
    image.setTarget(QRectF(0, 0, 100, 100), frame());
    image.validateIfChanged(false);
    QCOMPARE(image.walks(), 1);
    // Even when asked to look at all surfaces, an unchanged layer causes no walk.
    image.validateIfChanged(true);
    image.validateIfChanged(false);
    QCOMPARE(image.walks(), 1);
    // Another surface changed: compared only when asked to look at any surface.
    recolor(a, 0, 0, 10, kBlue);
    image.validateIfChanged(false);
    QCOMPARE(image.walks(), 1);
    image.validateIfChanged(true);
    QCOMPARE(image.walks(), 2);
    QCOMPARE(px(image, 5, 5), kBlue);
    // Hidden: a display change the node tells of.
    a->hide();
    image.validateIfChanged(true);
    QCOMPARE(qAlpha(px(image, 5, 5)), 0);
    image.noteChange();
    image.validateIfChanged(false);
    QCOMPARE(image.walks(), 4);
}

// An overlay that no paint plans for still reaches the new image, in its place
// in the stacking order, and the image is shown without comparing every node.
void TestLayerImage::progressiveHandsOverNodesOutsideThePlan()
{
    SurfaceItem* bottom = square(m_layer, 0, 0, 20, kRed);
    square(m_layer, 10, 10, 20, kGreen);
    SurfaceItem* top = square(m_layer, 15, 15, 20, kBlue);
    LayerImage image(m_layer);
    image.setTarget(QRectF(0, 0, 100, 100), frame());
    // The green square between the two is left out of the plan. It must be painted after bottom
    // and before top, which is why top, ready first, has to wait.
    image.beginProgressive({top, bottom});
    image.sliceStarting();
    image.addReady({top});
    image.sliceStarting();
    image.addReady({bottom});
    image.endProgressive();
    QCOMPARE(px(image, 5, 5), kRed);
    QCOMPARE(px(image, 12, 12), kGreen);
    QCOMPARE(px(image, 25, 25), kBlue);
    // Zero walks shows that the slices alone delivered every node.
    QCOMPARE(image.walks(), 0);
}

void TestLayerImage::changeBetweenSlicesIsReplayedWhenShown()
{
    SurfaceItem* a = square(m_layer, 0, 0, 10, kRed);
    SurfaceItem* overlay = square(m_layer, 50, 50, 10, kGreen);
    SurfaceItem* b = square(m_layer, 80, 80, 10, kBlue);
    LayerImage image(m_layer);
    image.setTarget(QRectF(0, 0, 100, 100), frame());
    image.beginProgressive({a, b});
    image.sliceStarting();
    image.addReady({a}); // the overlay is handed over with it
    // The overlay lies between a and b, so it has been painted green by now. The final image must
    // be blue there, and that takes the one walk counted below, where an undisturbed run needs
    // none.
    recolor(overlay, 50, 50, 10, kBlue);
    image.sliceStarting();
    image.addReady({b});
    image.endProgressive();
    QCOMPARE(px(image, 55, 55), kBlue);
    QCOMPARE(px(image, 5, 5), kRed);
    QCOMPARE(px(image, 85, 85), kBlue);
    QCOMPARE(image.walks(), 1);
}

QTEST_MAIN(TestLayerImage)
#include "tst_LayerImage.moc"
