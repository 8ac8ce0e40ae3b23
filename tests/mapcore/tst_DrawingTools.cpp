// The drawing tools through synthesised mouse and touch input: polygons closed
// on their first vertex, lines ended by a double click, snapping with its
// indicator, snap paths, points, layer changes while drawing, and a drawn
// shape written as geometry text.

#include "LogCapture.h"
#include "ToolTestFixture.h"
#include "VectorFixture.h"

#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/vector/FeatureEvent.h"
#include "mapcore/tools/IDrawSelectionTool.h"
#include "mapcore/tools/DrawSelectionEvent.h"
#include "mapcore/tools/LineStringTool.h"
#include "mapcore/exchange/OrvikGeometryFormatter.h"
#include "mapcore/tools/PointTool.h"
#include "mapcore/tools/PolygonTool.h"
#include "mapcore/view/SnapMode.h"
#include "mapcore/render/SurfaceItem.h"
#include "mapcore/layers/ToolTipEvent.h"
#include "protocol/events/EventBroker.h"

#include <QTest>

#include <cmath>
#include <numbers>

namespace {

// Adds no code of its own: implementing IDrawSelectionTool is enough to make the tool draw on a
// selection layer and announce its finished shapes. The constructors are inherited from
// PolygonTool.
class SelectionPolygonTool : public PolygonTool, public IDrawSelectionTool {
public:
    using PolygonTool::PolygonTool;
};

// The tool fixture's map (640 x 480 pixels, 2 map units per pixel) with a
// draw layer, and a snap layer for the shapes to snap to.
struct Drawing : ToolFixture {
    DrawVectorLayer* draw = nullptr;
    DrawVectorLayer* snap = nullptr;
    // Finished features in the order they were completed, filled by the listener set in the
    // constructor.
    QList<Feature*> completed;

    Drawing()
    {
        // The snap layer is added first, which leaves the draw layer on top of it.
        snap = layer(QStringLiteral("snap"), {MapTypeOptions::SNAP_LAYER});
        draw = layer(QStringLiteral("draw"));
        // The listener captures this, so a Drawing must stay where it was built and not be copied
        // or moved.
        map->addEventListener(FeatureEvent::ON_FEATURE_COMPLETE, [this](Event& e) {
            completed.append(static_cast<FeatureEvent&>(e).feature());
        });
    }
    // Adds a vector layer above the existing ones. Each name in flags becomes an option set to
    // true, which is how a snap or selection layer is made; without flags it is a plain draw
    // layer.
    DrawVectorLayer* layer(const QString& id, std::initializer_list<QString> flags = {})
    {
        MapTypeOptions o = VectorFixture::options(RendererConstants::BASIC_RENDERER, id);
        for (const QString& flag : flags)
            o.put(flag, true);
        auto* l = new DrawVectorLayer(map, o);
        l->setId(id);
        map->addLayerAt(l);
        return l;
    }
    // Map units of a pixel of the widget.
    QPointF sys(QPoint p) const { return *map->convertViewToSys(QPointF(p)); }
    // A shape on the snap layer, by pixels.
    Feature* snapShape(const QList<QPoint>& pixels, bool polygon = true)
    {
        PointList points;
        for (const QPoint& p : pixels)
            points.append(Point::create(sys(p)));
        // The geometry attaches itself to the feature it is constructed with, so the results of
        // new below are not kept. Each pixel gets a new point of its own.
        auto* f = new Feature(snap);
        if (polygon)
            new PolygonGeometry(f, points);
        else
            new LineStringGeometry(f, points);
        snap->addFeature(f);
        snap->paint();
        return f;
    }
    void click(QPoint p)
    {
        // The move comes first so that snapping and the temporary point are up to date when the
        // button goes down, as with a real mouse.
        mouseMove(p);
        mousePress(p);
        mouseRelease(p);
    }
    // Returns plain positions, because comparing the points themselves would compare objects and
    // not places.
    QList<QPointF> verticesOf(Feature* f) const { return Point::toPointFs(f->getGeometryAt(0)->pointsSys()); }
    QList<QPointF> sysOf(const QList<QPoint>& pixels) const
    {
        QList<QPointF> out;
        for (const QPoint& p : pixels)
            out.append(sys(p));
        return out;
    }
};

// The six vertices of a regular hexagon (sides of 50 pixels) around (320, 240), in pixels.
QList<QPoint> hexagon()
{
    // Starts at (370, 240) and turns by 60 degrees per vertex. Coordinates are rounded to whole
    // pixels, so vertex 1 is (345, 283), from 320 + 25 and 240 + 43.3.
    QList<QPoint> pixels;
    for (int i = 0; i < 6; ++i) {
        const double a = i * std::numbers::pi / 3;
        pixels.append(QPoint(int(std::lround(320 + 50 * std::cos(a))), int(std::lround(240 + 50 * std::sin(a)))));
    }
    return pixels;
}

} // namespace

// Each test builds its own Drawing, so layers, shapes and undo history do not carry over. What
// belongs to the whole process, such as DoubleTapRule::INTERVAL, has to be put back by the test
// that changes it.
class TestDrawingTools : public QObject {
    Q_OBJECT
private slots:
    void polygonClosedOnItsSnappedFirstVertex();
    void polygonDrawnByTouchTaps();
    void lineEndedByDoubleClickOnASnapPoint();
    void doubleClickNeedsEnoughVertices();
    void lateDoubleClickIsAPlainPress_data();
    void lateDoubleClickIsAPlainPress();
    void movesReplaceTheTemporaryRun();
    void switchingOffFinishesTheShape();
    void pointToolOnePointPerPress();
    void snapPath_data();
    void snapPath();
    void snapPathWhileDrawing();
    void layerChosenWhileDrawingWaits();
    void withoutVisibleLayerNothingIsDrawn();
    void selectionToolAnnouncesItsShapes();
    void drawnShapeRoundTripsToGeometryText();
};

void TestDrawingTools::polygonClosedOnItsSnappedFirstVertex()
{
    Drawing d;
    // Declared after the fixture, so it is destroyed before the tool manager it was given.
    PolygonTool tool(&d.tools);
    QList<QString> tooltips;
    // Subscribed before activate, since it is the activation that hides the tooltips.
    EventBroker::subscribe(ToolTipEvent::HIDE_TOOLTIP_LAYER, &tool, [&](Event& e) { tooltips << e.type(); });
    tool.activate();
    QCOMPARE(tool.drawLayer(), d.draw);
    QCOMPARE(tooltips, QStringList{ToolTipEvent::HIDE_TOOLTIP_LAYER});
    QCOMPARE(tool.helpMessage(), PolygonTool::HELP);

    d.click(QPoint(100, 100));
    QVERIFY(tool.isDrawing());
    d.click(QPoint(200, 100));
    d.click(QPoint(200, 200));
    QVERIFY(d.completed.isEmpty());
    // Near the first vertex the pointer snaps to it, with the red dot.
    d.mouseMove(QPoint(104, 103));
    // (104,103) is 5 pixels from the first vertex, close enough to snap.
    QVERIFY(tool.getSnapIndicator());
    QCOMPARE(tool.getSnapIndicator()->parentItem(), d.draw);
    // The dot sits on the vertex, not under the pointer.
    QCOMPARE(tool.getSnapIndicator()->graphics().boundingRect().center(), QPointF(100, 100));
    d.mousePress(QPoint(104, 103));
    d.mouseRelease(QPoint(104, 103));

    QCOMPARE(d.completed.size(), 1);
    QVERIFY(!tool.isDrawing());
    // The closing press adds the position of the first vertex, not (104,103), so a triangle has
    // four points here.
    QCOMPARE(d.verticesOf(d.completed[0]),
             d.sysOf({QPoint(100, 100), QPoint(200, 100), QPoint(200, 200), QPoint(100, 100)}));
    Geometry* g = d.completed[0]->getGeometryAt(0);
    QVERIFY(!g->isBeingDrawn());
    QVERIFY(g->isAdded());
    QVERIFY(!g->isSymbol());
    // The shape is one undo entry.
    QCOMPARE(d.commands.undoList().size(), 1);
    // The tool still holds the command of the finished shape, and it is this same object that went
    // on the undo list.
    QVERIFY(d.commands.undoList().first() == tool.macroCommand());
}

void TestDrawingTools::polygonDrawnByTouchTaps()
{
    Drawing d;
    PolygonTool tool(&d.tools);
    tool.activate();
    // Fingers reach each spot without a move over the map first.
    for (const QPoint& p : {QPoint(300, 300), QPoint(400, 300), QPoint(400, 400), QPoint(303, 302)})
        d.tap(p);
    // The last tap is under 4 pixels from the first vertex. As no move came before it, the snap
    // has to be worked out during the tap itself.
    QCOMPARE(d.completed.size(), 1);
    QCOMPARE(d.verticesOf(d.completed[0]),
             d.sysOf({QPoint(300, 300), QPoint(400, 300), QPoint(400, 400), QPoint(300, 300)}));
}

void TestDrawingTools::lineEndedByDoubleClickOnASnapPoint()
{
    Drawing d;
    Feature* square = d.snapShape({QPoint(300, 300), QPoint(400, 300), QPoint(400, 400), QPoint(300, 400)});
    LineStringTool tool(&d.tools);
    tool.activate();
    QCOMPARE(tool.drawLayer(), d.draw); // snap layers are never drawn on
    d.click(QPoint(100, 100));
    // About 6.4 pixels from the corner at (300,300).
    d.mouseMove(QPoint(305, 296));
    QVERIFY(tool.getSnapIndicator());
    d.mouseDoubleClick(QPoint(305, 296));

    QCOMPARE(d.completed.size(), 1);
    // The double click ends the line on the snapped vertex, without adding it a second time.
    QCOMPARE(d.verticesOf(d.completed[0]), d.sysOf({QPoint(100, 100), QPoint(300, 300)}));
    // A copy of the snapped vertex, not the vertex itself.
    QVERIFY(d.completed[0]->getGeometryAt(0)->getPointSysAt(1) != square->getGeometryAt(0)->getPointSysAt(0));
    QCOMPARE(qobject_cast<LineStringGeometry*>(d.completed[0]->getGeometryAt(0)) != nullptr, true);

    // Away from any shape the indicator goes.
    d.mouseMove(QPoint(600, 50));
    QVERIFY(!tool.getSnapIndicator());
}

void TestDrawingTools::doubleClickNeedsEnoughVertices()
{
    Drawing d;
    PolygonTool tool(&d.tools);
    tool.activate();
    d.click(QPoint(100, 100));
    d.mouseMove(QPoint(200, 100));
    d.mouseDoubleClick(QPoint(200, 100));
    // The first press of the double click added B; the double click takes it back.
    QVERIFY(d.completed.isEmpty());
    QVERIFY(tool.isDrawing());
    // Two vertices do not make a polygon, so drawing goes on with just the first one.
    QCOMPARE(Point::toPointFs(tool.macroCommand()->geometry()->pointsSys()), d.sysOf({QPoint(100, 100)}));

    d.click(QPoint(150, 200));
    d.mouseMove(QPoint(250, 200));
    d.mouseDoubleClick(QPoint(250, 200));
    QCOMPARE(d.completed.size(), 1);
    // Three vertices are enough to finish. Ended by a double click, the ring does not repeat its
    // first vertex, unlike one closed by pressing on that vertex.
    QCOMPARE(d.verticesOf(d.completed[0]), d.sysOf({QPoint(100, 100), QPoint(150, 200), QPoint(250, 200)}));
}

void TestDrawingTools::lateDoubleClickIsAPlainPress_data()
{
    QTest::addColumn<bool>("line");
    QTest::newRow("polygon keeps its last vertex") << false;
    QTest::newRow("line is not ended") << true;
}

void TestDrawingTools::lateDoubleClickIsAPlainPress()
{
    QFETCH(bool, line);
    Drawing d;
    PolygonTool polygon(&d.tools);
    LineStringTool lineString(&d.tools);
    // LineStringTool derives from PolygonTool, so one reference serves both rows. Both tools are
    // built, but only the chosen one is activated.
    PolygonTool& tool = line ? lineString : polygon;
    tool.activate();
    // The interval is static and so applies to the whole process. It is shortened so that the 100
    // ms wait below is sure to exceed it.
    DoubleTapRule::INTERVAL = 60;
    d.click(QPoint(100, 100));
    d.click(QPoint(200, 100));
    QTest::qWait(100);
    // The platform calls the next click on the same spot a double click; the map's own rule does not.
    QTest::mouseDClick(d.view.viewport(), Qt::LeftButton, {}, QPoint(200, 100));
    d.mouseRelease(QPoint(200, 100));
    // Put back before the checks: a failing QVERIFY returns at once and would leave the short
    // interval to the tests that follow.
    DoubleTapRule::INTERVAL = 400;
    QVERIFY(d.completed.isEmpty());
    QVERIFY(tool.isDrawing());
    // Taken as a plain press, the late click falls on the last vertex and adds nothing, so both
    // vertices stay.
    QCOMPARE(Point::toPointFs(tool.macroCommand()->geometry()->pointsSys()),
             d.sysOf({QPoint(100, 100), QPoint(200, 100)}));
}

void TestDrawingTools::movesReplaceTheTemporaryRun()
{
    Drawing d;
    PolygonTool tool(&d.tools);
    tool.activate();
    d.click(QPoint(100, 100));
    Geometry* g = tool.macroCommand()->geometry();
    for (const QPoint& p : {QPoint(120, 100), QPoint(140, 110), QPoint(160, 130)}) {
        d.mouseMove(p);
        // Each move takes out the temporary point of the move before it, so there are still two
        // points: the fixed vertex and the pointer.
        QCOMPARE(Point::toPointFs(g->pointsSys()), d.sysOf({QPoint(100, 100), p}));
        QVERIFY(tool.tempPointAdded());
    }
    // A second press on the spot of the last one adds nothing.
    d.click(QPoint(160, 130));
    d.mousePress(QPoint(160, 130));
    d.mouseRelease(QPoint(160, 130));
    QCOMPARE(Point::toPointFs(g->pointsSys()), d.sysOf({QPoint(100, 100), QPoint(160, 130)}));
    // The command's count agrees with the geometry: the repeated press was not counted.
    QCOMPARE(tool.macroCommand()->getLength(), 2);
}

void TestDrawingTools::switchingOffFinishesTheShape()
{
    Drawing d;
    LineStringTool line(&d.tools);
    line.activate();
    d.click(QPoint(100, 100));
    d.click(QPoint(200, 100));
    d.mouseMove(QPoint(250, 150));
    line.deactivate();
    // A line keeps the moving point as its last vertex.
    QCOMPARE(d.completed.size(), 1);
    QCOMPARE(d.verticesOf(d.completed[0]), d.sysOf({QPoint(100, 100), QPoint(200, 100), QPoint(250, 150)}));

    PolygonTool polygon(&d.tools);
    polygon.activate();
    d.click(QPoint(300, 300));
    d.click(QPoint(400, 300));
    d.click(QPoint(400, 400));
    d.mouseMove(QPoint(350, 450));
    d.tools.setCurrentTool(nullptr); // the tool manager switches it off
    QCOMPARE(d.completed.size(), 2);
    // Unlike the line above, the polygon drops the moving point (350,450) and keeps only the
    // vertices that were pressed.
    QCOMPARE(d.verticesOf(d.completed[1]), d.sysOf({QPoint(300, 300), QPoint(400, 300), QPoint(400, 400)}));
    // Switching the tool off also removes its indicator.
    QVERIFY(!polygon.getSnapIndicator());
}

void TestDrawingTools::pointToolOnePointPerPress()
{
    Drawing d;
    // The false makes this an open line instead of a polygon; a line's vertices can be snapped to
    // as well.
    d.snapShape({QPoint(300, 300), QPoint(400, 300), QPoint(400, 400)}, false);
    PointTool tool(&d.tools);
    tool.activate();
    d.click(QPoint(50, 60));
    // About 4.2 pixels from the vertex at (400,300).
    d.click(QPoint(397, 303)); // snaps to the line's vertex
    QCOMPARE(d.completed.size(), 2);
    QCOMPARE(d.verticesOf(d.completed[0]), d.sysOf({QPoint(50, 60)}));
    QCOMPARE(d.verticesOf(d.completed[1]), d.sysOf({QPoint(400, 300)}));
    QCOMPARE(d.completed[1]->getGeometryAt(0)->geometryType(), 0);
    // Each press completes a feature of its own, so no shape stays open between presses.
    QVERIFY(!tool.isDrawing());
}

void TestDrawingTools::snapPath_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // A vertex index the path must not pass through, or -1 for none.
    QTest::addColumn<int>("avoid");
    // Vertex indices in walking order, without the start and with the end. An empty list means
    // that no path is expected.
    QTest::addColumn<QList<int>>("path");
    QTest::newRow("1 to 3, forward") << 1 << 3 << -1 << QList<int>{2, 3};
    // Two steps backward across index 0 against four steps forward.
    QTest::newRow("1 to 5, the shorter way round") << 1 << 5 << -1 << QList<int>{0, 5};
    // Both ways take three steps; the tie goes to the one across index 0, not to 2, 3, 4.
    QTest::newRow("1 to 4, equal ways go round") << 1 << 4 << -1 << QList<int>{0, 5, 4};
    QTest::newRow("4 to 2, backward") << 4 << 2 << -1 << QList<int>{3, 2};
    // The short way leads through vertex 2, so the path takes the longer way round.
    QTest::newRow("1 to 3 avoiding 2") << 1 << 3 << 2 << QList<int>{0, 5, 4, 3};
    // The path would be the end vertex alone, which a plain segment reaches anyway, so there is no
    // result.
    QTest::newRow("neighbours: one vertex is no path") << 1 << 2 << -1 << QList<int>{};
    QTest::newRow("same vertex") << 1 << 1 << -1 << QList<int>{};
}

void TestDrawingTools::snapPath()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, avoid);
    QFETCH(QList<int>, path);
    Drawing d;
    d.map->setSnapMode(SnapMode::SNAP_LINE);
    Feature* hex = d.snapShape(hexagon());
    Geometry* g = hex->getGeometryAt(0);
    PolygonTool tool(&d.tools);
    const PointList v = g->pointsSys();
    // Each reference names a point together with its geometry and its index there; the path is
    // walked by index. A null point as the last argument avoids nothing.
    const std::optional<PointList> got = tool.getSnapPointLine(PointReference(v[from], g, from),
                                                               PointReference(v[to], g, to),
                                                               avoid >= 0 ? v[avoid] : PointPtr());
    if (path.isEmpty()) {
        QVERIFY(!got);
        return;
    }
    QVERIFY(got);
    PointList expected;
    for (int i : path)
        expected.append(v[i]);
    // The path consists of the hexagon's own points, not copies: points compare by identity.
    QCOMPARE(*got, expected);

    // Only in the "SnapLine" mode, and only along one line or polygon.
    d.map->setSnapMode(SnapMode::SNAP_POINT);
    // With the same two ends, the other snap mode gives no path.
    QVERIFY(!tool.getSnapPointLine(PointReference(v[from], g, from), PointReference(v[to], g, to)));
}

void TestDrawingTools::snapPathWhileDrawing()
{
    Drawing d;
    d.map->setSnapMode(SnapMode::SNAP_LINE);
    const QList<QPoint> hex = hexagon();
    d.snapShape(hex);
    LineStringTool tool(&d.tools);
    tool.activate();
    d.click(hex[1]);
    d.mouseMove(hex[3] + QPoint(2, -1));
    // The temporary run is the path along the hexagon, vertices 2 and 3, and not just the point
    // under the pointer.
    QCOMPARE(tool.latestTemporaryPoints().size(), 2);
    d.mousePress(hex[3] + QPoint(2, -1));
    d.mouseRelease(hex[3] + QPoint(2, -1));
    d.mouseDoubleClick(QPoint(600, 50));
    QCOMPARE(d.completed.size(), 1);
    const QList<QPointF> got = d.verticesOf(d.completed[0]);
    // One press on vertex 3 fixed the whole run, so vertex 2 is in the line without having been
    // clicked.
    QCOMPARE(got.mid(0, 3), d.sysOf({hex[1], hex[2], hex[3]}));
}

void TestDrawingTools::layerChosenWhileDrawingWaits()
{
    LogCapture log;
    Drawing d;
    DrawVectorLayer* other = d.layer(QStringLiteral("other"));
    LineStringTool tool(&d.tools);
    tool.activate();
    QCOMPARE(tool.drawLayer(), other); // the top draw layer
    // No shape is open yet, so this choice takes effect at once.
    tool.setDrawLayer(d.draw);
    d.click(QPoint(100, 100));
    tool.setDrawLayer(other);
    // The request is remembered but not applied, so that the open shape stays on the layer it was
    // begun on.
    QCOMPARE(tool.drawLayer(), d.draw);
    QVERIFY(log.has(QStringLiteral(" "), EditionTool::LAYER_KEPT_FOR_LATER));
    d.mouseDoubleClick(QPoint(200, 100));
    QCOMPARE(d.completed.size(), 1);
    QCOMPARE(d.completed[0]->getParentLayer(), static_cast<IVectorLayer*>(d.draw));
    // Finishing the shape applies the waiting choice; the next shape starts on the new layer.
    QCOMPARE(tool.drawLayer(), other);
    QVERIFY(log.has(QStringLiteral(" "), EditionTool::LAYER_SWITCHED));
    d.click(QPoint(300, 300));
    QCOMPARE(tool.macroCommand()->layer(), other);
}

void TestDrawingTools::withoutVisibleLayerNothingIsDrawn()
{
    Drawing d;
    PolygonTool tool(&d.tools);
    tool.activate();
    // Hidden after activation, so the press itself has to check that the layer is visible.
    d.draw->hide();
    d.click(QPoint(100, 100));
    QVERIFY(!tool.isDrawing());
    QVERIFY(d.draw->getFeatures().isEmpty());

    LogCapture log;
    // The base class names no geometry type: asking it for one gives -1 and logs an error.
    EditionTool base(&d.tools);
    QCOMPARE(base.getGeometryType(), -1);
    QVERIFY(log.has(QStringLiteral("ERROR"), EditionTool::GEOMETRY_TYPE_NOT_OVERRIDDEN));
}

void TestDrawingTools::selectionToolAnnouncesItsShapes()
{
    LogCapture log;
    Drawing d;
    SelectionPolygonTool tool(&d.tools);
    tool.activate();
    // The visible draw layer is no substitute: without a selection layer the tool has nothing to
    // draw on.
    QVERIFY(!tool.drawLayer());
    QVERIFY(log.has(QStringLiteral("ERROR"), EditionTool::NO_SELECTION_LAYER));
    d.click(QPoint(100, 100));
    QVERIFY(!tool.isDrawing());

    DrawVectorLayer* selection = d.layer(QStringLiteral("selection"), {MapTypeOptions::SELECTION_LAYER});
    // The layer added later is picked up without activating the tool again.
    QCOMPARE(tool.drawLayer(), selection);
    QList<bool> finished;
    d.map->addEventListener(DrawSelectionEvent::ON_DRAW_SELECTION_FINISHED, [&](Event& e) {
        finished.append(static_cast<DrawSelectionEvent&>(e).addToSelection());
    });
    for (const QPoint& p : {QPoint(100, 100), QPoint(200, 100), QPoint(200, 200)})
        d.click(p);
    d.mouseMove(QPoint(101, 101));
    // Shift held on the closing press asks for the shape to be added to the selection, which the
    // event passes on as true.
    d.mousePress(QPoint(101, 101), Qt::ShiftModifier);
    QCOMPARE(finished, QList<bool>{true});
    QCOMPARE(d.completed.last()->getParentLayer(), static_cast<IVectorLayer*>(selection));

    // With the control key held the tool goes on; releasing it announces the shapes.
    for (const QPoint& p : {QPoint(300, 300), QPoint(400, 300), QPoint(400, 400)})
        d.click(p);
    d.mouseMove(QPoint(301, 301));
    d.mousePress(QPoint(301, 301), Qt::ControlModifier);
    QVERIFY(tool.continuousDrawing());
    // The polygon is closed, but its announcement waits while the control key is down.
    QCOMPARE(finished.size(), 1);
    QTest::keyRelease(d.view.viewport(), Qt::Key_Control);
    QVERIFY(!tool.continuousDrawing());
    // The second value is false because shift was not held. The parentheses keep the preprocessor
    // from splitting the macro argument at the comma inside the braces.
    QCOMPARE(finished, (QList<bool>{true, false}));
}

void TestDrawingTools::drawnShapeRoundTripsToGeometryText()
{
    Drawing d;
    PolygonTool polygon(&d.tools);
    polygon.activate();
    for (const QPoint& p : {QPoint(100, 100), QPoint(200, 100), QPoint(200, 200)})
        d.click(p);
    d.mouseMove(QPoint(102, 101));
    // The press alone closes the polygon, so no release is needed before the next tool takes over.
    d.mousePress(QPoint(102, 101));
    LineStringTool line(&d.tools);
    line.activate();
    d.click(QPoint(10, 470));
    d.mouseDoubleClick(QPoint(20.5, 465));
    QCOMPARE(d.completed.size(), 2);

    // Installed before the next call, which has the map write its shapes in this format.
    OrvikGeometryFormatter::installOnMapContainer();
    const std::optional<QStringList> texts = d.map->getModGeomFeaturesWithOrvikFormat(QStringLiteral("draw"));
    QVERIFY(texts);
    // The ring written once closed, new objects numbered from 1, nothing edited or deleted.
    QCOMPARE(texts->at(0),
             QStringLiteral("RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@1_0@200,760 400,760 400,560 :POINTS:LIGNES:"
                            "NOSHAPE@2_0@20,20 40,30 :TEXT:HTMLTEXT:"));
    QCOMPARE(texts->at(1), OrvikGeometryFormatter::EMPTY_TEXT);
    QCOMPARE(texts->at(2), QStringLiteral(""));
    // The report counts by kind and not in drawing order: the line was drawn second but is listed
    // first.
    QCOMPARE(d.map->getLatestModifGeomReport(),
             QStringLiteral("Elements ajoutés :\n - 1 ligne\n - 1 polygone\n"));
}

QTEST_MAIN(TestDrawingTools)
#include "tst_DrawingTools.moc"
