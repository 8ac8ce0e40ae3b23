/*
 * Exercises the map container: pixel and map-unit conversions, resizing, extent changes, base map
 * choice, constraints and its dealings with layers. Most tests follow one path: give the map an
 * extent, attach an EventLog, clear what the layers recorded, act, then compare events, layer
 * calls and the resulting extent. The log goes on after the set-up calls when those should not be
 * counted. Many numbers rest on MapExtent(480, 0, 640, 0), given as north, south, east, west,
 * which is 2 units per pixel in the default 320 x 240 view.
 */
#include "LogCapture.h"
#include "TestLayers.h"

#include "mapcore/view/DisplayNode.h"
#include "mapcore/layers/ILayerConfiguration.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/geo/MercatorProjection.h"

#include <QGraphicsRectItem>
#include <QtTest>

#include <cmath>

namespace {
// Every map event of interest, in order, as "type" or "type:detail".
class EventLog {
public:
    // The listeners capture this, so the log has to stay at its address for as long as the map
    // sends events.
    explicit EventLog(MapContainer& map, const QStringList& types)
    {
        for (const QString& type : types)
            map.addEventListener(type, [this](Event& e) {
                // The cast relies on callers passing only types that the map dispatches as
                // MapEvent.
                auto& m = static_cast<MapEvent&>(e);
                QString entry = e.type();
                // The text reads west, south, width, height: north 720, south -240, east 960, west
                // -320 becomes -320@-240@1280@960.
                if (m.newExtent)
                    entry += u':' + m.newExtent->toVYServString();
                entries << entry;
                // The event is only lent for the call, so a clone is kept for tests that read its
                // payload afterwards.
                events.append(std::shared_ptr<Event>(e.clone()));
            });
    }
    // Entries and events grow together, so index i means the same event in both.
    MapEvent& at(qsizetype i) { return static_cast<MapEvent&>(*events[i]); }
    QStringList entries;
    QList<std::shared_ptr<Event>> events;
};

// Stores what it receives on init, including the extent at that moment, which shows whether the
// view was ready before configurations ran.
class RecordingConfiguration : public ILayerConfiguration {
public:
    void init(MapContainer* container, MapTypeOptions& options) override
    {
        seen = container;
        // An option that was not set comes back as an invalid QVariant, which the test without an
        // initial extent relies on.
        extent = options.getValue(MapTypeOptions::INITIALEXTENT);
        extentAtInit = container->getExtent();
    }
    MapContainer* seen = nullptr;
    QVariant extent;
    MapExtent extentAtInit;
};
}

class TestMapContainer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void construction();
    void conversions_data();
    void conversions();
    void conversionsWithoutExtentOrPoint();
    void resizeKeepsCentreAndZoom();
    void refusedSizes();
    void firstResizeAppliesDefaultExtent();
    void sameExtentTwiceAnnouncedOnce();
    void extentChangePayload();
    void listenersRunBeforeLayers();
    void extentFromMap_data();
    void extentFromMap();
    void emptyExtentFromMapLeavesTheView_data();
    void emptyExtentFromMapLeavesTheView();
    void forceExtentSnapsToTileLevel();
    void googleLayerReceivesDegrees();
    void zoomLevel();
    void baseMapChoice();
    void constraintsAcceptedOnce();
    void constraintExtentBringsViewBack();
    void refreshLayersExtent();
    void changesBeforeFirstExtentAreIgnored();
    void historyJumpsWithoutHistory();
    void initializeAppliesInitialExtentAndConfigurations();
    void layerJoinsOnMapInitialized();
    void layerEventsBubbleToWidget();
    void measuresOfCurrentExtent();
    void layerAlphaByPosition();
};

void TestMapContainer::init()
{
    // A static outlives each test's map, so it is set before every test to give all of them the
    // same start.
    MapLayer::TRANSITION_DURATION = 200;
}

void TestMapContainer::construction()
{
    MapContainer map;
    QCOMPARE(map.getSize(), (QList<double>{320, 240}));
    QVERIFY(!map.hasExtent());
    // The getter answers with the default world extent even while hasExtent is false, so it cannot
    // tell whether an extent was set.
    QCOMPARE(map.getExtent(), MapExtent(85, -85, 180, -180));
    // The component layer is there from the start and counts as a layer, so totals elsewhere are
    // one higher than the layers added.
    QCOMPARE(map.layerManager()->getLayers().size(), 1);
    QCOMPARE(map.componentLayer()->id(), QStringLiteral("ComponentLayer"));
    QCOMPARE(map.componentLayer()->getLabel(), QStringLiteral("ComponentLayer"));
    const QList<QGraphicsItem*> children = map.childItems();
    QCOMPARE(children.size(), 2);
    // The background comes first among the children, and so is painted beneath the layers.
    QCOMPARE(DisplayNode::name(children[0]), QStringLiteral("Background"));
    QCOMPARE(children[1], static_cast<QGraphicsItem*>(map.componentLayer()));
    QCOMPARE(map.boundingRect(), QRectF(0, 0, 320, 240));
    // Clips layers to the container's rectangle.
    QVERIFY(map.flags() & QGraphicsItem::ItemClipsChildrenToShape);
}

void TestMapContainer::conversions_data()
{
    QTest::addColumn<MapExtent>("extent");
    QTest::addColumn<QPointF>("view");
    QTest::addColumn<QPointF>("sys");
    const MapExtent e(480, 0, 640, 0); // z = 2 on 320 x 240
    // Rows grow downwards and map y upwards: x = 0 + 2 x column, y = 480 - 2 x row. The last row
    // shows that nothing is clamped: column -10 gives -20, and row 250 gives 480 - 500 = -20.
    QTest::newRow("top-left pixel") << e << QPointF(0, 0) << QPointF(0, 480);
    QTest::newRow("bottom-right pixel") << e << QPointF(320, 240) << QPointF(640, 0);
    QTest::newRow("centre") << e << QPointF(160, 120) << QPointF(320, 240);
    QTest::newRow("outside the view") << e << QPointF(-10, 250) << QPointF(-20, -20);
}

void TestMapContainer::conversions()
{
    QFETCH(MapExtent, extent);
    QFETCH(QPointF, view);
    QFETCH(QPointF, sys);
    MapContainer map;
    map.setExtent(extent);
    // Zoom here means map units per pixel, 640 / 320, so a larger value shows more ground.
    QCOMPARE(map.getZoom(), 2.0);
    QCOMPARE(*map.convertViewToSys(view), sys);
    QCOMPARE(*map.convertSysToView(sys), view);
}

void TestMapContainer::conversionsWithoutExtentOrPoint()
{
    MapContainer map;
    {
        LogCapture log;
        // A missing extent is an ordinary early state and returns nothing silently; a missing
        // point, tested next, is logged as an error.
        QVERIFY(!map.convertViewToSys(QPointF(1, 1)));
        QVERIFY(!map.convertSysToView(QPointF(1, 1)));
        QVERIFY(log.lines.isEmpty());
    }
    map.setExtent(MapExtent(480, 0, 640, 0));
    LogCapture log;
    QVERIFY(!map.convertViewToSys(std::nullopt));
    QVERIFY(!map.convertSysToView(std::nullopt));
    QVERIFY(log.has("ERROR", "Impossible de convertir en Sys (p null)"));
    QVERIFY(log.has("ERROR", "Impossible de convertir en View (p null)"));

    // A view that is not of the view's proportions: each conversion keeps its own edge.
    map.setExtent(MapExtent(1000, 0, 640, 0));
    // The bottom row must give the south edge and the north edge must give row 0, although 640 x
    // 1000 units do not fit 320 x 240 pixels: at 2 units per pixel, 240 rows span only 480 units.
    QCOMPARE(*map.convertViewToSys(QPointF(0, 240)), QPointF(0, 0));
    QCOMPARE(*map.convertSysToView(QPointF(0, 1000)), QPointF(0, 0));
}

void TestMapContainer::resizeKeepsCentreAndZoom()
{
    MapContainer map;
    TestLayer* layer = new TestLayer(&map, QStringLiteral("L"));
    map.addLayerAt(layer);
    map.setExtent(MapExtent(480, 0, 640, 0));
    EventLog events(map, {MapEvent::RESIZED, MapEvent::ON_EXTENT_CHANGED});
    // Drops the call made by setExtent, leaving only what the resize causes.
    layer->extents.clear();

    map.setSize(640, 480);

    // The centre (320, 240) and 2 units per pixel stay. The new view spans 1280 x 960 units, so
    // the sides lie at 320 +/- 640 and 240 +/- 480.
    QCOMPARE(map.getExtent(), MapExtent(720, -240, 960, -320));
    QCOMPARE(map.getZoom(), 2.0);
    // The resize is announced before the extent that follows from it.
    QCOMPARE(events.entries, (QStringList{"resized", "onExtentChanged:-320@-240@1280@960"}));
    QCOMPARE(*events.at(0).newSize, (QList<double>{640, 480}));
    QCOMPARE(*events.at(0).oldSize, QPointF(320, 240));
    QCOMPARE(layer->extents, (QList<MapExtent>{MapExtent(720, -240, 960, -320)}));
    QCOMPARE(map.boundingRect(), QRectF(0, 0, 640, 480));
    auto* background = static_cast<QGraphicsRectItem*>(map.childItems().first());
    QCOMPARE(background->rect(), QRectF(0, 0, 640, 480));
}

void TestMapContainer::refusedSizes()
{
    MapContainer map;
    map.setExtent(MapExtent(480, 0, 640, 0));
    EventLog events(map, {MapEvent::RESIZED, MapEvent::ON_EXTENT_CHANGED});
    {
        LogCapture log;
        // One zero side is enough to refuse the whole size; the valid 480 is not taken over
        // either.
        map.setSize(0, 480);
        QVERIFY(log.has("ERROR", "width or height == 0"));
    }
    QCOMPARE(map.getSize(), (QList<double>{320, 240}));
    // The current size again is no change: no event, and the extent is untouched.
    map.setSize(320, 240);
    QVERIFY(events.entries.isEmpty());
    QCOMPARE(map.getExtent(), MapExtent(480, 0, 640, 0));
}

void TestMapContainer::firstResizeAppliesDefaultExtent()
{
    MapContainer map;
    EventLog events(map, {MapEvent::RESIZED, MapEvent::ON_EXTENT_CHANGED});
    // With no extent to preserve, the first resize applies the default one instead of computing
    // from a centre.
    map.setSize(640, 480);
    QVERIFY(map.hasExtent());
    QCOMPARE(map.getExtent(), MapExtent(85, -85, 180, -180));
    QCOMPARE(events.entries.size(), 2);
    QVERIFY(!events.at(1).previousExtent); // the first extent carries no previous one
}

void TestMapContainer::sameExtentTwiceAnnouncedOnce()
{
    MapContainer map;
    TestLayer* layer = new TestLayer(&map, QStringLiteral("L"));
    map.addLayerAt(layer);
    EventLog events(map, {MapEvent::ON_EXTENT_CHANGED});
    map.setExtent(MapExtent(480, 0, 640, 0));
    map.setExtent(MapExtent(480, 0, 640, 0));
    QCOMPARE(events.entries.size(), 1);
    // Only the announcement is suppressed for an unchanged extent; the layers still receive both
    // calls.
    QCOMPARE(layer->extents.size(), 2);
}

void TestMapContainer::extentChangePayload()
{
    MapContainer map;
    map.setExtent(MapExtent(480, 0, 640, 0));
    EventLog events(map, {MapEvent::ON_EXTENT_CHANGED});
    // Zoom in by two about the centre: the old top-left corner lies at (-160, -120).
    map.setExtent(MapExtent(360, 120, 480, 160), false);
    MapEvent& e = events.at(0);
    QCOMPARE(*e.newExtent, MapExtent(360, 120, 480, 160));
    QCOMPARE(*e.previousExtent, MapExtent(480, 0, 640, 0));
    QVERIFY(!e.useTransitions);
    // The old top-left corner in pixels of the new view. The new scale is 320 / 320 = 1 unit per
    // pixel, so x = 0 - 160 = -160 and y = 360 - 480 = -120.
    QCOMPARE(*e.centerPoint, QPointF(-160, -120));
    QVERIFY(!e.fromMap);
}

void TestMapContainer::listenersRunBeforeLayers()
{
    MapContainer map;
    QStringList order;
    TestLayer* layer = new TestLayer(&map, QStringLiteral("L"));
    // Layer and listener write to the same list, which makes their relative order visible.
    layer->log = &order;
    map.addLayerAt(layer);
    map.addEventListener(MapEvent::ON_EXTENT_CHANGED, [&order](Event&) { order << "onExtentChanged"; });
    map.setExtent(MapExtent(480, 0, 640, 0));
    QCOMPARE(order, (QStringList{"onExtentChanged", "L:setExtent"}));
}

void TestMapContainer::extentFromMap_data()
{
    QTest::addColumn<double>("shift");
    QTest::addColumn<bool>("announced");
    // A shift below one map unit on every side is taken over silently; a full unit is announced.
    QTest::newRow("every side by 0.999") << 0.999 << false;
    QTest::newRow("by exactly 1") << 1.0 << true;
}

void TestMapContainer::extentFromMap()
{
    QFETCH(double, shift);
    QFETCH(bool, announced);
    MapContainer map;
    TestLayer* layer = new TestLayer(&map, QStringLiteral("L"));
    map.addLayerAt(layer);
    map.setExtent(MapExtent(480, 0, 640, 0));
    layer->extents.clear();
    EventLog events(map, {MapEvent::ON_EXTENT_CHANGED});

    const MapExtent fromServer(480 + shift, shift, 640 + shift, shift);
    map.setExtentFromMap(fromServer);
    // The view adopts the reported extent in both rows, announced or not.
    QCOMPARE(map.getExtent(), fromServer);
    QCOMPARE(events.entries.size(), announced ? 1 : 0);
    if (announced) {
        QVERIFY(events.at(0).fromMap);
        QVERIFY(events.at(0).useTransitions);
        QVERIFY(events.at(0).centerPoint);
        QCOMPARE(*events.at(0).previousExtent, MapExtent(480, 0, 640, 0));
    }
    // Unlike setExtent, this route does not pass the extent on to the layers.
    QVERIFY(layer->extents.isEmpty());

    MapContainer fresh;
    EventLog none(fresh, {MapEvent::ON_EXTENT_CHANGED});
    // A first extent reported this way is stored but not announced, as there is no earlier one to
    // compare with.
    fresh.setExtentFromMap(fromServer);
    QCOMPARE(fresh.getExtent(), fromServer);
    QVERIFY(none.entries.isEmpty());
}

void TestMapContainer::emptyExtentFromMapLeavesTheView_data()
{
    QTest::addColumn<MapExtent>("reported");
    QTest::newRow("all sides 0") << MapExtent();
    // An extent without area on either axis, or with a side that is not a number, gives no usable
    // scale. East equals west here, and north equals south in the next row.
    QTest::newRow("no width") << MapExtent(480, 0, 100, 100);
    QTest::newRow("no height") << MapExtent(7, 7, 640, 0);
    QTest::newRow("not a number") << MapExtent(std::nan(""), 0, 640, 0);
}

void TestMapContainer::emptyExtentFromMapLeavesTheView()
{
    QFETCH(MapExtent, reported);
    MapContainer map;
    map.setExtent(MapExtent(480, 0, 640, 0));
    EventLog events(map, {MapEvent::ON_EXTENT_CHANGED});
    LogCapture log;
    map.setExtentFromMap(reported);
    // The refusal keeps the former view and leaves a warning as its only trace.
    QCOMPARE(map.getExtent(), MapExtent(480, 0, 640, 0));
    QVERIFY(events.entries.isEmpty());
    QVERIFY(log.has("WARN", MapContainer::EMPTY_MAP_EXTENT));
}

void TestMapContainer::forceExtentSnapsToTileLevel()
{
    MapContainer map;
    map.setExtent(MapExtent(480, 0, 640, 0));
    TestTmsLayer* tms = new TestTmsLayer(&map, QStringLiteral("tms"));
    // Stands in for tile-level snapping: the size is kept and the centre moves to the nearest
    // multiple of 100 on each axis.
    tms->constrain = [](const MapExtent& e) {
        MapExtent snapped(e.north, e.south, e.east, e.west);
        snapped.recenter(std::round(e.center().lon / 100) * 100, std::round(e.center().lat / 100) * 100);
        return snapped;
    };
    TestLayer* other = new TestLayer(&map, QStringLiteral("other"));
    map.addLayerAt(tms);
    map.addLayerAt(other);
    map.setForceExtent(true);
    // Attached after forcing is switched on, and the layer lists are cleared too, so that index 0
    // and last() refer to the extent set below.
    EventLog events(map, {MapEvent::ON_EXTENT_CHANGED});
    tms->extents.clear();
    other->extents.clear();

    map.setExtent(MapExtent(500, 20, 700, 60));
    // The requested centre is (380, 260) and rounds to (400, 300). All sides move by 20 east and
    // 40 north: 500 + 40 = 540 and 60 + 20 = 80.
    const MapExtent snapped(540, 60, 720, 80);
    QCOMPARE(map.getExtent(), snapped);
    QCOMPARE(*events.at(0).newExtent, snapped);
    QCOMPARE(tms->extents.last(), snapped);
    // The snapped extent goes to every layer, not just to the tile layer that asked for it, so
    // they stay aligned.
    QCOMPARE(other->extents.last(), snapped);

    map.setForceExtent(false);
    map.setExtent(MapExtent(500, 20, 700, 60));
    QCOMPARE(map.getExtent(), MapExtent(500, 20, 700, 60));
}

void TestMapContainer::googleLayerReceivesDegrees()
{
    MapContainer map;
    TestGoogleLayer* google = new TestGoogleLayer(&map, QStringLiteral("g"));
    TestLayer* plain = new TestLayer(&map, QStringLiteral("p"));
    map.addLayerAt(google);
    map.addLayerAt(plain);
    const MercatorProjection mercator;
    // forwardMercator takes longitude first and returns x, y in metres, so the extent below picks
    // y for north and south and x for east and west.
    const QPointF ne = mercator.forwardMercator(2.5, 49);
    const QPointF sw = mercator.forwardMercator(2, 48.5);
    const MapExtent metres(ne.y(), sw.y(), ne.x(), sw.x());
    map.setExtent(metres);
    // An ordinary layer gets the metres unchanged; only the Google layer has them turned back into
    // degrees, equal up to rounding.
    QCOMPARE(plain->extents.last(), metres);
    const MapExtent degrees = google->extents.last();
    QVERIFY(std::abs(degrees.north - 49) < 1e-9 && std::abs(degrees.south - 48.5) < 1e-9);
    QVERIFY(std::abs(degrees.east - 2.5) < 1e-9 && std::abs(degrees.west - 2) < 1e-9);
}

void TestMapContainer::zoomLevel()
{
    MapContainer map;
    map.setExtent(MapExtent(480, 0, 640, 0));
    map.addLayerAt(new TestServerImageLayer(&map, QStringLiteral("image")));
    map.addLayerAt(new TestVectorLayer(&map, QStringLiteral("vector")));
    // Neither an image layer nor a vector layer knows tile levels, so the answer is -1.
    QCOMPARE(map.getZoomLevel(), -1);

    TestResolutionProvider tms;
    // The third value, 5, is the level expected back.
    tms.coordinate = Coordinate(10, 20, 5);
    map.addLayerAt(new TestLayer(&map, QStringLiteral("tms"), &tms));
    QCOMPARE(map.getZoomLevel(), 5);
    QCOMPARE(tms.lastLocations.size(), 2);
    // The provider is asked with the view's corners, passed as Location(y, x) in map units and not
    // in degrees.
    QVERIFY(tms.lastLocations[0].equals(Location(480, 0)));   // north-west
    QVERIFY(tms.lastLocations[1].equals(Location(0, 640)));   // south-east

    // The newest layer that cannot tell is logged and skipped.
    TestResolutionProvider failing;
    map.addLayerAt(new TestLayer(&map, QStringLiteral("failing"), &failing));
    // A source that offers no resolutions is passed over in the same way, so the search reaches
    // the older tile layer and its 5.
    TestProvider plainSource;
    map.addLayerAt(new TestLayer(&map, QStringLiteral("plain"), &plainSource));
    {
        LogCapture log;
        QCOMPARE(map.getZoomLevel(), 5);
        QVERIFY(log.has("ERROR", "Impossible de déterminer la Coordinate, erreur lors du calcul"));
    }

    TestGoogleProvider googleSource;
    TestGoogleLayer* google = new TestGoogleLayer(&map, QStringLiteral("google"), &googleSource);
    google->zoom = 12;
    map.addLayerAt(google);
    // The Google layer was added last and reports its own zoom, so it wins over the tile layer's
    // 5.
    QCOMPARE(map.getZoomLevel(), 12);
}

void TestMapContainer::baseMapChoice()
{
    MapContainer map;
    TestTmsLayer* plan = new TestTmsLayer(&map, QStringLiteral("Plan"));
    TestTmsLayer* ortho = new TestTmsLayer(&map, QStringLiteral("Ortho"));
    map.addLayerAt(plan);
    map.addLayerAt(ortho);
    // Names match without regard to case, and picking one base map hides the other.
    map.switchMapTypeTo(QStringLiteral("pLAN"));
    QVERIFY(plan->isVisible());
    QVERIFY(!ortho->isVisible());
    QCOMPARE(map.getVisibleTMS(), QStringLiteral("Plan"));

    // Without a Google layer the Google choice does nothing.
    map.switchMapTypeTo(QStringLiteral("SATELLITE"), true);
    QVERIFY(plan->isVisible());
    QVERIFY(!map.hasGoogleLayer());

    TestGoogleLayer* google = new TestGoogleLayer(&map, QStringLiteral("google"));
    map.addLayerAt(google);
    QCOMPARE(map.hasGoogleLayer(), static_cast<IMapLayer*>(google));
    // With the flag set, the text names a Google map type, not a layer: it is handed to the Google
    // layer, and the tile layers are hidden.
    map.switchMapTypeTo(QStringLiteral("SATELLITE"), true);
    QVERIFY(google->isVisible());
    QVERIFY(!plan->isVisible());
    QCOMPARE(google->mapType, QStringLiteral("SATELLITE"));
    // With only the Google layer showing, there is no visible tile layer to name.
    QVERIFY(map.getVisibleTMS().isNull());

    map.switchMapTypeTo(QStringLiteral("Ortho"));
    QVERIFY(!google->isVisible());
    QVERIFY(ortho->isVisible());
}

void TestMapContainer::constraintsAcceptedOnce()
{
    MapContainer map;
    map.setExtent(MapExtent(480, 0, 640, 0));
    TestResolutionProvider wmsSource;
    TestWmsLayer* wms = new TestWmsLayer(&map, QStringLiteral("wms"), &wmsSource);
    TestProvider plainSource;
    TestLayer* tiles = new TestLayer(&map, QStringLiteral("tiles"), &plainSource);
    map.addLayerAt(wms);
    map.addLayerAt(tiles);
    QVERIFY(!map.getConstraintResolutions().zoomResolutions);
    // Forcing comes before the constraints because it makes them apply the current extent again;
    // the list is cleared afterwards so that this single call can be counted.
    map.setForceExtent(true);
    tiles->extents.clear();

    map.setConstraints({8, 4, 2}, QPointF(1, 2), MapExtent(10, 0, 10, 0));
    QCOMPARE(wmsSource.constraints, (QList<QList<double>>{{8, 4, 2}}));
    QCOMPARE(plainSource.constraints.size(), 1);
    // Every source receives the resolutions, but only the WMS layer has to drop what it holds.
    QCOMPARE(wms->dropped, 1);
    QCOMPARE(tiles->dropped, 0);
    QCOMPARE(tiles->extents.size(), 1); // applied again under forceExtent

    LogCapture log;
    // The first constraints are final: a second set is logged and ignored, and the sources are not
    // told about it.
    map.setConstraints({1}, QPointF(), MapExtent());
    QVERIFY(log.has("", "Containtes déjà présentes"));
    const MapContainer::Constraints c = map.getConstraintResolutions();
    QCOMPARE(*c.zoomResolutions, (QList<double>{8, 4, 2}));
    QCOMPARE(*c.origin, QPointF(1, 2));
    QCOMPARE(*c.maxExtent, MapExtent(10, 0, 10, 0));
    QCOMPARE(wmsSource.constraints.size(), 1);
}

void TestMapContainer::constraintExtentBringsViewBack()
{
    MapContainer map;
    TestServerImageLayer* image = new TestServerImageLayer(&map, QStringLiteral("image"));
    map.addLayerAt(image);
    map.setExtent(MapExtent(480, 0, 640, 0)); // z = 2
    map.setConstraintExtent(MapExtent(480, 0, 640, 0));

    // Entirely east of the constraint: its west edge comes back to the constraint's east edge.
    map.setExtent(MapExtent(480, 0, 2000, 1360));
    // The view runs from 1360 to 2000. Its west edge moves to 640, a shift of 720 units, and the
    // width of 640 puts the east edge at 1280.
    QCOMPARE(map.getExtent(), MapExtent(480, 0, 1280, 640));
    // Image layers are moved along in pixels: 720 units / 2 = 360 to the right, as the view itself
    // goes west.
    QCOMPARE(image->moves, (QList<QPointF>{QPointF(360, 0)}));

    // Overlapping extents are left alone.
    image->moves.clear();
    map.setExtent(MapExtent(500, 20, 700, 60));
    QCOMPARE(map.getExtent(), MapExtent(500, 20, 700, 60));
    QVERIFY(image->moves.isEmpty());

    // Entirely south: its north edge comes back to the constraint's south edge.
    map.setExtent(MapExtent(-100, -580, 640, 0));
    // North rises from -100 to 0, and south by the same 100, from -580 to -480; the view is
    // shifted, never resized.
    QCOMPARE(map.getExtent(), MapExtent(0, -480, 640, 0));
}

void TestMapContainer::refreshLayersExtent()
{
    MapContainer map;
    TestLayer* a = new TestLayer(&map, QStringLiteral("a"));
    TestLayer* b = new TestLayer(&map, QStringLiteral("b"));
    map.addLayerAt(a);
    map.addLayerAt(b);
    map.setExtent(MapExtent(480, 0, 640, 0));
    a->extents.clear();
    b->extents.clear();
    {
        LogCapture log;
        // The list names the layers to leave out, so a is refreshed and b is not.
        map.refreshLayersExtent(QStringList{QStringLiteral("b")});
        QVERIFY(log.has("", "Refresh de l'extent du layer: a"));
        QVERIFY(!log.has("", "Refresh de l'extent du layer: b"));
    }
    QCOMPARE(a->extents.size(), 1);
    QVERIFY(b->extents.isEmpty());
    // An absent list means no refresh at all, so the count for a stays at 1.
    map.refreshLayersExtent(std::nullopt);
    QCOMPARE(a->extents.size(), 1);
}

void TestMapContainer::changesBeforeFirstExtentAreIgnored()
{
    MapContainer map;
    TestLayer* a = new TestLayer(&map, QStringLiteral("a"));
    map.addLayerAt(a);
    EventLog events(map, {MapEvent::ON_EXTENT_CHANGED});
    // These calls would normally apply the current extent again. Before one exists they must
    // neither install the default nor reach the layers.
    map.resetExtent();
    map.refreshLayersExtent(QStringList());
    map.setForceExtent(true);
    map.setConstraints({1}, QPointF(), MapExtent());
    QVERIFY(!map.hasExtent());
    QVERIFY(a->extents.isEmpty());
    QVERIFY(events.entries.isEmpty());
}

void TestMapContainer::historyJumpsWithoutHistory()
{
    MapContainer map;
    map.setExtent(MapExtent(480, 0, 640, 0));
    // History starts locked. Unlocking it records nothing by itself, so both jumps have nowhere to
    // go and leave the view alone.
    QVERIFY(map.isMapExtentHistoryLocked());
    map.unlockMapExtentHistory();
    map.jumpToPreviousBounds();
    map.jumpToNextBounds();
    QCOMPARE(map.getExtent(), MapExtent(480, 0, 640, 0));
    QVERIFY(!map.isMapExtentHistoryLocked());
}

void TestMapContainer::initializeAppliesInitialExtentAndConfigurations()
{
    MapContainer map;
    RecordingConfiguration first, second;
    map.setInitialExtent(MapExtent(480, 0, 640, 0));
    map.setInitialLayers({&first, &second});
    map.initialize(640, 480);
    // Same centre and units per pixel as the initial extent at the old size.
    QCOMPARE(map.getExtent(), MapExtent(720, -240, 960, -320));
    QCOMPARE(first.seen, &map);
    // Configurations receive the initial extent as it was set, while the container already shows
    // the one fitted to the new size.
    QCOMPARE(first.extent.value<MapExtent>(), MapExtent(480, 0, 640, 0));
    QCOMPARE(second.extentAtInit, MapExtent(720, -240, 960, -320));

    MapContainer bare;
    RecordingConfiguration plain;
    bare.setInitialLayers({&plain});
    bare.initialize(640, 480);
    QVERIFY(!plain.extent.isValid());
    QCOMPARE(bare.getExtent(), MapExtent(85, -85, 180, -180));
}

void TestMapContainer::layerJoinsOnMapInitialized()
{
    MapContainer map;
    TestVectorLayer* vector = new TestVectorLayer(&map, QStringLiteral("v"));
    // A QVariant stores the static pointer type, so the layer is wrapped as IMapLayer* and not as
    // TestVectorLayer*.
    IMapLayer* layer = vector;
    MapEvent ready(MapEvent::INITIALIZED, {QVariant::fromValue(layer), QStringLiteral("TOP")});
    {
        LogCapture log;
        map.dispatchEvent(ready);
        QVERIFY(log.has("", "Layer ajouté au MapContainer"));
    }
    // TOP places the layer at the front of the list, ahead of the component layer.
    QCOMPARE(map.layerManager()->getLayers().first(), layer);
    QCOMPARE(vector->painted, 1);

    LogCapture log;
    MapEvent failed(MapEvent::ERROR_INITIALIZING);
    map.dispatchEvent(failed);
    QVERIFY(log.has("ERROR", "Erreur lors de l'initialisation du layer"));
    // The failure event carries no layer and adds none: the total is still the vector layer and
    // the component layer.
    QCOMPARE(map.layerManager()->getLayers().size(), 2);
}

void TestMapContainer::layerEventsBubbleToWidget()
{
    MapContainer map;
    TestLayer* layer = new TestLayer(&map, QStringLiteral("tiles"));
    map.addLayerAt(layer);
    QStringList heard;
    map.addEventListener(MapEvent::RESIZED, [&heard](Event& e) {
        // The target tells a bubbled event from one of the map's own, since both arrive under the
        // same type.
        heard << static_cast<MapEvent&>(e).type() + u'@' + (e.target() ? QStringLiteral("layer") : QString());
    });
    MapEvent own(MapEvent::RESIZED, {QVariantList{256, 256}});
    // Dispatched on the layer but heard on the map, because adding a layer makes the map its event
    // parent.
    layer->dispatchEvent(own);
    QCOMPARE(heard, (QStringList{"resized@layer"}));
    QCOMPARE(layer->eventParent(), static_cast<EventDispatcher*>(&map));
}

void TestMapContainer::measuresOfCurrentExtent()
{
    MapContainer map;
    // Unlike getExtent, the centre does not fall back on the default extent.
    QVERIFY(!map.getCenter());
    map.setExtent(MapExtent(480, 0, 640, 0));
    QCOMPARE(*map.getCenter(), QPointF(320, 240));
    QCOMPARE(map.getSysSize(), QPointF(480, 640)); // height first
    // The rectangle starts at west and south, with width before height, the reverse of getSysSize.
    QCOMPARE(map.getEnvelope(), QRectF(0, 0, 640, 480));
    // The factor scales about the centre (320, 240): 1280 x 960 begins at 320 - 640 and 240 - 480.
    QCOMPARE(map.getEnvelope(2), QRectF(-320, -240, 1280, 960));
}

void TestMapContainer::layerAlphaByPosition()
{
    MapContainer map;
    TestLayer* a = new TestLayer(&map, QStringLiteral("a"));
    map.addLayerAt(a);
    // The argument is a position in the layer list, front first, so 0 is the layer just added.
    map.setLayerAlphaById(0, 0.25);
    QCOMPARE(a->opacity(), 0.25);
    QCOMPARE(map.getLayerAlphaById(0), 0.25);
    QCOMPARE(map.getLayerAlphaById(1), 1.0); // the component layer
    // A position beyond the list gives NaN, which differs from any real opacity, including 0.
    QVERIFY(std::isnan(map.getLayerAlphaById(7)));
    a->setOpacity(0.5);
    // Read through the graphics base class to show that the layer's own setter changes the opacity
    // the scene uses.
    QCOMPARE(static_cast<QGraphicsItem*>(a)->opacity(), 0.5);
}

QTEST_MAIN(TestMapContainer)
#include "tst_MapContainer.moc"
