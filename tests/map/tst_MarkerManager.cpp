/*
 * Exercises a set of markers over a small map. A test adds results, the set gets a marker for each
 * from the registry double, and a refresh turns positions into pixels, leaves out what lies beyond
 * the paddings, groups near markers and announces the outcome through events. Those events are
 * recorded by listen, and the tests compare the record with the expected ids, counts and order. A
 * fresh map, canvas and set are built before each test, whereas the result limit and the cluster
 * zoom setting are static and must be put back after a change.
 */
#include "MarkerTestSupport.h"

#include "map/markers/ClusterMarkerEvent.h"
#include "map/markers/MarkerEvent.h"
#include "map/markers/MarkerManager.h"
#include "map/markers/MarkerManagerCountEvent.h"
#include "map/markers/MarkerManagerEvent.h"
#include "map/view/OverlayCanvas.h"
#include "mapcore/view/MapContainer.h"
#include "map/build/MapManagerBase.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"

#include <QtTest>

namespace {

// What listen has heard. The ids are those of the latest announcement, while the counts and event
// types pile up until a test clears them.
struct Placed {
    QStringList ids;
    QList<int> counts;
    QStringList events;
};

// A set whose bubble opening is recorded instead of shown.
class RecordingMarkerManager : public MarkerManager {
public:
    // Unique ids in the order of opening. An empty list after a tap shows that the other path,
    // zooming, was taken.
    QStringList bubbles;

protected:
    void openBubble(const IMarkerPtr& marker) override { bubbles << marker->uniqueId(); }
};

// Marker positions in map units: object id, x, y.
struct Spot {
    QString id;
    double x;
    double y;
};

// The generic set over the registry double: unclustered, with its own paddings.
class PlainMarkerManager : public MarkerManagerBase {
public:
    // Not owned, and to be set before the first marker is added, because making a marker goes
    // through it.
    MarkerRegistryDouble* registry = nullptr;

protected:
    IMarkerPtr getMarkerInstance() override { return registry->getMarkerInstance(this); }
};

} // namespace

// Test columns travel inside QVariant, which needs the type to be known to the meta-type system.
Q_DECLARE_METATYPE(QList<Spot>)

// The clustered set over a map of 400 by 400 pixels: which markers a refresh
// places, how it groups them at each zoom, what it reports and how a tap on a
// cluster moves the map.
class tst_MarkerManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refreshGroupsAndPlacesByScreenDistance_data();
    void refreshGroupsAndPlacesByScreenDistance();
    void refreshBeforeTheFirstExtentSkipsUntilTheExtentArrives_data();
    void refreshBeforeTheFirstExtentSkipsUntilTheExtentArrives();
    void hidingReportsNoCountAndShowingCountsBeforeItIsAnnounced();
    void addingAnExistingIdOnlyReplacesTheModel();
    void markersThatCouldNotBeMadeAreAddedOnceProcessed();
    void removingAMarkerAnnouncesIt();
    void tooManyMarkersAreReportedAndOnlyTheFirstPlaced();
    void clusterTapZoomsOnItsMembersOrOpensItsBubble_data();
    void clusterTapZoomsOnItsMembersOrOpensItsBubble();
    void clusterZoomWithoutExtentIsLogged();
    void onlyTheGenericSetRefreshesWhenTheQueueIsReleased();

private:
    // Centre (map units) and map units per pixel of a square 400 by 400 view.
    void view(double cx, double cy, double unitsPerPixel);
    // The listeners keep a reference to the record, so it has to exist for as long as the manager
    // may send events.
    void listen(MarkerManagerBase& manager, Placed& placed);

    std::unique_ptr<MapContainer> m_map;
    std::unique_ptr<MapManagerBase> m_mapManager;
    std::unique_ptr<OverlayCanvas> m_canvas;
    MarkerRegistryDouble m_registry;
    std::unique_ptr<RecordingMarkerManager> m_manager;
};

void tst_MarkerManager::init()
{
    DebugLogger::reset();
    m_map = std::make_unique<MapContainer>(400, 400);
    m_map->initialize(400, 400);
    m_mapManager = std::make_unique<MapManagerBase>();
    m_mapManager->setMapContainer(m_map.get());
    m_canvas = std::make_unique<OverlayCanvas>();
    m_canvas->setSize(400, 400);
    // A new double undoes what the previous test set on it, such as refusing to give markers.
    m_registry = MarkerRegistryDouble();
    m_manager = std::make_unique<RecordingMarkerManager>();
    // The set is given plain addresses here, so the canvas, the map manager and the registry must
    // outlive it.
    m_manager->setMarkersContainer(m_canvas.get());
    m_manager->setMapManager(m_mapManager.get());
    m_manager->setMultiMarkerManager(&m_registry);
    m_manager->setId(QStringLiteral("S"));
}

void tst_MarkerManager::cleanup()
{
    // The set goes first because it was given the addresses of the others, then the map manager
    // before its map.
    m_manager.reset();
    m_mapManager.reset();
    m_map.reset();
    m_canvas.reset();
    // Put back here rather than in the test that lowers it, so that a failed check there cannot
    // leave the limit behind. Infinity means no limit.
    MarkerManagerBase::NB_RESULTS_MAX = std::numeric_limits<double>::infinity();
    RequestManager::resetInstance();
}

void tst_MarkerManager::view(double cx, double cy, double unitsPerPixel)
{
    // Half of the 400 pixels, in map units. At 0.25 units per pixel this is 50, so the view spans
    // 100 units.
    const double half = 200 * unitsPerPixel;
    // The bounds go north, south, east, west.
    m_map->setExtent(MapExtent(cy + half, cy - half, cx + half, cx - half), false);
}

void tst_MarkerManager::listen(MarkerManagerBase& manager, Placed& placed)
{
    manager.addEventListener(MarkerManagerEvent::ON_MARKERS_VISIBLE, [&placed](Event& e) {
        // Each announcement replaces the ids of the one before, so a second refresh does not
        // double them.
        placed.ids.clear();
        for (const IMarkerPtr& marker : *static_cast<MarkerManagerEvent&>(e).markers())
            placed.ids << marker->uniqueId();
        placed.events << e.type();
    });
    manager.addEventListener(MarkerManagerCountEvent::ON_COUNT, [&placed](Event& e) {
        placed.counts << static_cast<MarkerManagerCountEvent&>(e).count();
        placed.events << e.type();
    });
    // These types go into the same list as the two above, which lets a test compare the order
    // across all four.
    for (const QString& type : {MarkerManagerEvent::ON_MARKERS_SHOW, MarkerManagerEvent::ON_MARKERS_HIDE})
        manager.addEventListener(type, [&placed](Event& e) { placed.events << e.type(); });
}

void tst_MarkerManager::refreshGroupsAndPlacesByScreenDistance_data()
{
    QTest::addColumn<QList<Spot>>("spots");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QStringList>("placed");
    QTest::addColumn<int>("count");

    // At zoom 1 around (200, 200) a position (x, y) lies at pixel (x, 400 - y).
    const QPointF mid(200, 200);
    // Distance is measured from the seed alone. Marker 3 is 40 pixels from marker 2 but 80 from
    // the seed, so it stays out even though marker 2 has joined.
    QTest::newRow("the seed takes the near marker, not the far one")
        << QList<Spot>{{"1", 100, 200}, {"2", 140, 200}, {"3", 180, 200}} << mid << 1.0
        << QStringList{"S@1@2", "S||3"} << 3;
    // The squared distance is 51 * 51 = 2601, the first whole pixel distance along an axis that no
    // longer joins.
    QTest::newRow("51 pixels apart stay apart")
        << QList<Spot>{{"1", 100, 200}, {"2", 151, 200}} << mid << 1.0 << QStringList{"S||1", "S||2"} << 2;
    QTest::newRow("50.9 pixels are cut to 50 and join")
        << QList<Spot>{{"1", 100, 200}, {"2", 150.9, 200}} << mid << 1.0 << QStringList{"S@1@2"} << 2;
    // 36 * 36 + 36 * 36 = 2592, just under the 2601 that stays apart.
    QTest::newRow("diagonal below the radius joins")
        << QList<Spot>{{"1", 100, 200}, {"2", 136, 236}} << mid << 1.0 << QStringList{"S@1@2"} << 2;
    // Sorted as text the ids would read 12, 301, 57, so this row tells the two orders apart.
    QTest::newRow("cluster ids in numeric order")
        << QList<Spot>{{"301", 100, 200}, {"12", 110, 200}, {"57", 120, 200}} << mid << 1.0
        << QStringList{"S@12@57@301"} << 3;
    // Marker 1 takes 3 at 20 pixels and marker 2 takes 4 at 10, although the pairs are
    // interleaved. The clusters follow the order of their seeds.
    QTest::newRow("later markers join from the last one")
        << QList<Spot>{{"1", 100, 200}, {"2", 300, 200}, {"3", 120, 200}, {"4", 310, 200}} << mid << 1.0
        << QStringList{"S@1@3", "S@2@4"} << 4;
    // 20 units at 0.25 units per pixel are 80 pixels, too far to join.
    QTest::newRow("zoomed in, a cluster splits")
        << QList<Spot>{{"1", 190, 200}, {"2", 210, 200}} << mid << 0.25 << QStringList{"S||1", "S||2"} << 2;
    QTest::newRow("same pair at zoom 1 is one cluster")
        << QList<Spot>{{"1", 190, 200}, {"2", 210, 200}} << mid << 1.0 << QStringList{"S@1@2"} << 2;
    // 150 units at 4 units per pixel are 37.5 pixels, near enough to join.
    QTest::newRow("zoomed out, far markers join")
        << QList<Spot>{{"1", 100, 200}, {"2", 250, 200}} << mid << 4.0 << QStringList{"S@1@2"} << 2;
    // The coordinates (0, 0) count as no position. The view is centred there, so it is not the
    // padding that hides marker 1, and marker 2 stays single although it is 10 pixels away.
    QTest::newRow("no position is never shown nor clustered")
        << QList<Spot>{{"1", 0, 0}, {"2", 10, 0}} << QPointF(0, 0) << 1.0 << QStringList{"S||2"} << 1;
    // Pixel 10 is the padding itself and already counts as out.
    QTest::newRow("on the left padding is hidden")
        << QList<Spot>{{"1", 10, 200}} << mid << 1.0 << QStringList{} << 0;
    // y = 390 falls on pixel 400 - 390 = 10 from the top.
    QTest::newRow("on the top padding is hidden")
        << QList<Spot>{{"1", 200, 390}} << mid << 1.0 << QStringList{} << 0;
    QTest::newRow("on the right padding is hidden")
        << QList<Spot>{{"1", 390, 200}} << mid << 1.0 << QStringList{} << 0;
    // y = -5 falls on pixel 405. The bottom limit lies outside the canvas, so a marker anchored
    // slightly below it is still placed.
    QTest::newRow("5 pixels below the bottom is shown")
        << QList<Spot>{{"1", 200, -5}} << mid << 1.0 << QStringList{"S||1"} << 1;
    // Pixel 410 is on that outer limit and counts as out.
    QTest::newRow("10 pixels below the bottom is hidden")
        << QList<Spot>{{"1", 200, -10}} << mid << 1.0 << QStringList{} << 0;
}

void tst_MarkerManager::refreshGroupsAndPlacesByScreenDistance()
{
    QFETCH(QList<Spot>, spots);
    QFETCH(QPointF, centre);
    QFETCH(double, zoom);
    QFETCH(QStringList, placed);
    QFETCH(int, count);

    // The view is set before the markers are added, since their pixels and therefore their groups
    // depend on it.
    view(centre.x(), centre.y(), zoom);
    for (const Spot& spot : spots)
        QVERIFY(m_manager->addMarker(searchResult("S", spot.id, spot.x, spot.y), "S||" + spot.id, true));
    // Listening starts after the additions, so the record holds the result of the explicit refresh
    // alone.
    Placed seen;
    listen(*m_manager, seen);
    m_manager->refreshMarkersPosition();

    QCOMPARE(seen.ids, placed);
    // The count is that of the members, not of the pins: a cluster of two next to a single marker
    // reports 3.
    QCOMPARE(seen.counts, QList<int>{count});
    // Members of a cluster are hidden; the cluster stands at their mean anchor.
    for (const IMarkerPtr& marker : m_manager->displayedMarkers()) {
        auto* cluster = dynamic_cast<IMarkerClusterizable*>(marker.get());
        // Single markers have no members to check, and a hidden cluster is not part of the current
        // placing.
        if (!cluster || !cluster->clustered() || !marker->isVisible())
            continue;
        double sumX = 0;
        for (const IMarkerPtr& member : cluster->clusteredMarkers()) {
            QVERIFY(!member->isVisible());
            sumX += member->startX();
        }
        // For anchors at pixels 100 and 140 the cluster stands at 120, not on its seed.
        QCOMPARE(marker->startX(), sumX / cluster->numClusters());
    }
    // A second refresh over the same view reuses the cluster markers.
    const qsizetype displayed = m_manager->displayedMarkers().size();
    m_manager->refreshMarkersPosition();
    QCOMPARE(seen.ids, placed);
    // An unchanged number shows that no further cluster marker was made for the same members.
    QCOMPARE(m_manager->displayedMarkers().size(), displayed);
}

// Three ways in which the view is not ready: no map to take an extent from, or a canvas without an
// area to place markers in.
void tst_MarkerManager::refreshBeforeTheFirstExtentSkipsUntilTheExtentArrives_data()
{
    QTest::addColumn<bool>("withMap");
    QTest::addColumn<QSizeF>("canvas");
    QTest::newRow("no map widget yet") << false << QSizeF(400, 400);
    QTest::newRow("markers group of no size") << true << QSizeF(0, 0);
    QTest::newRow("markers group of no height") << true << QSizeF(400, 0);
}

void tst_MarkerManager::refreshBeforeTheFirstExtentSkipsUntilTheExtentArrives()
{
    QFETCH(bool, withMap);
    QFETCH(QSizeF, canvas);

    MapManagerBase mapManager;
    // In the row without a map the manager is left with no widget, although the widget itself has
    // its extent already.
    if (withMap)
        mapManager.setMapContainer(m_map.get());
    view(200, 200, 1);
    RecordingMarkerManager manager;
    manager.setMarkersContainer(m_canvas.get());
    manager.setMapManager(&mapManager);
    manager.setMultiMarkerManager(&m_registry);
    // The canvas is shrunk before the first addition, so the refresh made by that addition already
    // meets the missing size.
    m_canvas->setSize(canvas.width(), canvas.height());
    Placed seen;
    listen(manager, seen);
    // Every addition refreshes; none may fail or report anything yet.
    QVERIFY(manager.addMarker(searchResult("S", "1", 100, 200), "S||1"));
    QVERIFY(manager.addMarker(searchResult("S", "2", 300, 200), "S||2"));
    // Not even a count of 0 may go out, as listeners would take it for a real result.
    QVERIFY(seen.events.isEmpty());
    QVERIFY(manager.displayedMarkers().isEmpty());

    // The map manager's widget and extent change place them once the view is there.
    m_canvas->setSize(400, 400);
    mapManager.setMapContainer(m_map.get());
    // The extent is already the wanted one, so a detour over 1.5 units per pixel makes the next
    // call a real change. The test does not refresh by hand: the placing has to come from the
    // map's own change.
    view(200, 200, 1.5);
    view(200, 200, 1);
    QCOMPARE(seen.ids, (QStringList{"S||1", "S||2"}));
    // Several refreshes may have reported by now, so just the latest count is compared.
    QCOMPARE(seen.counts.last(), 2);
    QCOMPARE(manager.getMarkerById("S||1")->startX(), 100.0);
}

void tst_MarkerManager::hidingReportsNoCountAndShowingCountsBeforeItIsAnnounced()
{
    view(200, 200, 1);
    m_manager->addMarker(searchResult("S", "1", 100, 200), "S||1", true);
    m_manager->addMarker(searchResult("S", "2", 300, 200), "S||2", true);
    m_manager->refreshMarkersPosition();
    Placed seen;
    listen(*m_manager, seen);

    // Hiding must send this one event; a count of 0 along with it would be mistaken for an empty
    // result.
    m_manager->setVisibility(false);
    QCOMPARE(seen.events, QStringList{MarkerManagerEvent::ON_MARKERS_HIDE});
    for (const IMarkerPtr& marker : m_manager->getMarkers())
        QVERIFY(!marker->isVisible());
    // The map moving meanwhile shows nothing.
    view(210, 200, 1);
    QCOMPARE(seen.events, QStringList{MarkerManagerEvent::ON_MARKERS_HIDE});

    seen.events.clear();
    // Switching a hidden set shows it again. It is refreshed first, so listeners to the show event
    // already have the new ids and the new count.
    m_manager->switchPinsVisibility();
    QCOMPARE(seen.events, (QStringList{MarkerManagerEvent::ON_MARKERS_VISIBLE, MarkerManagerCountEvent::ON_COUNT,
                                       MarkerManagerEvent::ON_MARKERS_SHOW}));
    QCOMPARE(seen.counts.last(), 2);
}

void tst_MarkerManager::addingAnExistingIdOnlyReplacesTheModel()
{
    view(200, 200, 1);
    const IMarkerPtr first = m_manager->addMarker(searchResult("S", "1", 100, 200), "S||1");
    QVERIFY(first);
    // An id that is already held gives null when the caller does not ask for an update.
    QVERIFY(!m_manager->addMarker(searchResult("S", "1", 250, 200), "S||1"));
    // With the last argument true the new model goes into the marker that exists, and that same
    // marker is returned.
    QCOMPARE(m_manager->addMarker(searchResult("S", "1", 300, 200), "S||1", true, true), first);
    QCOMPARE(m_manager->getMarkers().size(), 1);
    // A null id is refused, since a marker is found again by its id.
    QVERIFY(!m_manager->addMarker(searchResult("S", "2", 300, 200), QString()));
    m_manager->refreshMarkersPosition();
    QCOMPARE(first->startX(), 300.0);
    // The anchor is at pixel (300, 200), and the marker is drawn from 10 to the left of it and 30
    // above, hence 290 and 170.
    QCOMPARE(first->x(), 290.0);
    QCOMPARE(first->y(), 170.0);
}

void tst_MarkerManager::markersThatCouldNotBeMadeAreAddedOnceProcessed()
{
    view(200, 200, 1);
    // Makes the registry double hand out no marker, which is how the set meets a failure.
    m_registry.give = false;
    QVERIFY(!m_manager->addMarker(searchResult("S", "1", 100, 200), "S||1"));
    QCOMPARE(DebugLogger::cacheLog().back().message(), MarkerManagerBase::NO_MARKER_INSTANCE);
    // The failed result is kept, so that it can be tried again when markers can be made.
    QCOMPARE(m_manager->markersInError().size(), 1);

    m_registry.give = true;
    // Tries the remembered results again; the marker is then added and also placed, as its
    // visibility shows.
    m_manager->processInErrorMarkers();
    QVERIFY(m_manager->getMarkerById("S||1"));
    QVERIFY(m_manager->getMarkerById("S||1")->isVisible());
    // Once processed, failures are no longer remembered and nothing is added twice.
    m_manager->processInErrorMarkers();
    QCOMPARE(m_manager->getMarkers().size(), 1);
    m_registry.give = false;
    m_manager->addMarker(searchResult("S", "2", 100, 200), "S||2");
    // A list of one, not two, proves that the first failure was dropped once it had been dealt
    // with.
    QCOMPARE(m_manager->markersInError().size(), 1);
}

void tst_MarkerManager::removingAMarkerAnnouncesIt()
{
    view(200, 200, 1);
    m_manager->addMarker(searchResult("S", "1", 100, 200), "S||1", true);
    m_manager->addMarker(searchResult("S", "2", 300, 200), "S||2");
    QStringList removed;
    m_manager->addEventListener(MarkerManagerEvent::ON_MARKER_REMOVED, [&removed](Event& e) {
        // The announcement still carries the removed marker, so a listener can tell which one
        // went.
        removed << static_cast<MarkerManagerEvent&>(e).markers()->first()->uniqueId();
    });
    // An unknown id is passed over without an announcement, as the list compared below shows.
    m_manager->removeMarker(QStringLiteral("unknown"));
    m_manager->removeMarker(QStringLiteral("S||2"));
    QCOMPARE(m_manager->displayedMarkers().size(), 1);
    // Removing all of them announces the marker that was left, just as a single removal does.
    m_manager->removeAllMarkers();
    QCOMPARE(removed, (QStringList{"S||2", "S||1"}));
    QVERIFY(m_manager->getMarkers().isEmpty());
    QVERIFY(m_manager->displayedMarkers().isEmpty());
}

void tst_MarkerManager::tooManyMarkersAreReportedAndOnlyTheFirstPlaced()
{
    view(200, 200, 1);
    // Lowered for this test; cleanup lifts the limit again.
    MarkerManagerBase::NB_RESULTS_MAX = 2;
    // The markers are 100 pixels apart, so no cluster forms and each one counts for itself.
    for (int i = 1; i <= 3; ++i)
        m_manager->addMarker(searchResult("S", QString::number(i), 100. * i, 200), "S||" + QString::number(i), true);
    int tooMany = 0;
    m_manager->addEventListener(MarkerManagerEvent::ON_MARKERS_TOO_MANY, [&tooMany](Event& e) {
        tooMany = static_cast<int>(static_cast<MarkerManagerEvent&>(e).markers()->size());
    });
    Placed seen;
    listen(*m_manager, seen);
    m_manager->refreshMarkersPosition();
    // The warning carries all three markers, including the one beyond the limit.
    QCOMPARE(tooMany, 3);
    // The announcement still lists three ids while the count stops at 2, and marker 3 stays
    // hidden.
    QCOMPARE(seen.ids.size(), 3);
    QCOMPARE(seen.counts, QList<int>{2});
    QVERIFY(!m_manager->getMarkerById("S||3")->isVisible());
}

void tst_MarkerManager::clusterTapZoomsOnItsMembersOrOpensItsBubble_data()
{
    QTest::addColumn<QSizeF>("mapSize");
    QTest::addColumn<QSizeF>("spread");
    QTest::addColumn<bool>("forceExtent");
    QTest::addColumn<QSizeF>("zoomedTo");

    // The spread is enlarged 3.6 times to 360 by 180, then the height follows the shape of the
    // map: 360 * 800 / 400 = 720.
    QTest::newRow("tall map") << QSizeF(400, 800) << QSizeF(100, 50) << false << QSizeF(360, 720);
    // The width of 360 decides here as well: 360 * 200 / 800 = 90, less than the 180 of the
    // enlarged spread.
    QTest::newRow("wide map cuts the height") << QSizeF(800, 200) << QSizeF(100, 50) << false << QSizeF(360, 90);
    // 20 by 40 becomes 72 by 144. The larger side decides, and the square map makes both 144.
    QTest::newRow("taller than wide") << QSizeF(400, 400) << QSizeF(20, 40) << false << QSizeF(144, 144);
    // Members on one point span nothing that could be zoomed to. An empty expected size stands for
    // the bubble in this table.
    QTest::newRow("members on one point open the bubble") << QSizeF(400, 400) << QSizeF(0, 0) << false << QSizeF();
    QTest::newRow("below 5 units on a forced map opens the bubble")
        << QSizeF(400, 400) << QSizeF(4, 3) << true << QSizeF();
    // The same spread as in the row above, but without the forced extent: 4 * 3.6 = 14.4, on a
    // square map.
    QTest::newRow("4 by 3 units on a free map zooms") << QSizeF(400, 400) << QSizeF(4, 3) << false
                                                      << QSizeF(14.4, 14.4);
}

void tst_MarkerManager::clusterTapZoomsOnItsMembersOrOpensItsBubble()
{
    QFETCH(QSizeF, mapSize);
    QFETCH(QSizeF, spread);
    QFETCH(bool, forceExtent);
    QFETCH(QSizeF, zoomedTo);

    m_map->setSize(mapSize.width(), mapSize.height());
    m_map->setForceExtent(forceExtent);
    // At this scale the widest spread, 100 units, is a tenth of a pixel, so the three members
    // share one cluster in every row.
    const double unitsPerPixel = 1000;
    m_map->setExtent(MapExtent(5000 + mapSize.height() * unitsPerPixel / 2, 5000 - mapSize.height() * unitsPerPixel / 2,
                               5000 + mapSize.width() * unitsPerPixel / 2, 5000 - mapSize.width() * unitsPerPixel / 2),
                     false);
    m_canvas->setSize(mapSize.width(), mapSize.height());
    const auto search = proxSearch("P");
    // Members 7 and 8 stand on opposite corners of the spread and 9 between them, so their common
    // box is exactly the spread.
    m_manager->addMarker(proxResult(search, "7", 5000, 5000), "P||7", true);
    m_manager->addMarker(proxResult(search, "8", 5000 + spread.width(), 5000 + spread.height()), "P||8", true);
    m_manager->addMarker(proxResult(search, "9", 5000 + spread.width() / 2, 5000), "P||9", true);
    m_manager->refreshMarkersPosition();
    // The members are represented by their cluster alone, which makes the first entry the one to
    // tap.
    QCOMPARE(m_manager->displayedMarkers().size(), 1);
    const IMarkerPtr cluster = m_manager->displayedMarkers().first();
    QCOMPARE(cluster->uniqueId(), QStringLiteral("P@7@8@9"));

    // Kept to prove that opening the bubble leaves the map where it was.
    const MapExtent before = m_map->getExtent();
    MarkerEvent tap(MarkerEvent::MARKER_CLICK, cluster);
    m_manager->onMarkerClick(tap);

    const MapExtent after = m_map->getExtent();
    if (zoomedTo.isEmpty()) {
        QCOMPARE(m_manager->bubbles, QStringList{"P@7@8@9"});
        QCOMPARE(after.toString(), before.toString());
        return;
    }
    QVERIFY(m_manager->bubbles.isEmpty());
    // The extent comes from divisions and multiplications in floating point, so it is compared
    // within a small tolerance.
    QVERIFY(qAbs(after.width() - zoomedTo.width()) < 1e-6);
    QVERIFY(qAbs(after.height() - zoomedTo.height()) < 1e-6);
    // The map must centre on the middle of the members' box, (5050, 5025) for a spread of 100 by
    // 50, and not on the mean of their positions.
    QVERIFY(qAbs((after.east + after.west) / 2 - (5000 + spread.width() / 2)) < 1e-6);
    QVERIFY(qAbs((after.north + after.south) / 2 - (5000 + spread.height() / 2)) < 1e-6);

    // With the setting off the same tap opens the pick list of the members.
    MarkerManager::ZOOM_AUTOMATIC_ON_CLUSTER = false;
    m_manager->onMarkerClick(tap);
    // Put back before the check below, because a failed check returns at once and would leave the
    // static setting off for later tests.
    MarkerManager::ZOOM_AUTOMATIC_ON_CLUSTER = true;
    // The list was empty after the first tap, so this entry comes from the second.
    QCOMPARE(m_manager->bubbles, QStringList{"P@7@8@9"});
}

void tst_MarkerManager::clusterZoomWithoutExtentIsLogged()
{
    view(200, 200, 1);
    const MapExtent before = m_map->getExtent();
    // A cluster event may come without an extent; the set then logs this and leaves the map alone.
    ClusterMarkerEvent zoom(ClusterMarkerEvent::ON_ZOOM_CLUSTER, std::nullopt);
    m_manager->onZoomCluster(zoom);
    QCOMPARE(DebugLogger::cacheLog().back().message(), MarkerManager::NO_CLUSTER_EXTENT);
    QCOMPARE(m_map->getExtent().toString(), before.toString());
}

void tst_MarkerManager::onlyTheGenericSetRefreshesWhenTheQueueIsReleased()
{
    view(200, 200, 1);
    PlainMarkerManager plain;
    plain.registry = &m_registry;
    plain.setMarkersContainer(m_canvas.get());
    // This set has no multi-marker manager to ask, because it takes its markers from the registry
    // field directly.
    plain.setMapManager(m_mapManager.get());
    QVERIFY(!plain.clustered());
    // Its top padding is 30 and its bottom one 10: the pixels y = 25 and y = 395 are out.
    for (const Spot& spot : {Spot{"1", 100, 200}, Spot{"2", 110, 200}, Spot{"3", 200, 375}, Spot{"4", 200, 5}})
        plain.addMarker(searchResult("S", spot.id, spot.x, spot.y), "S||" + spot.id, true);
    m_manager->addMarker(searchResult("S", "1", 100, 200), "S||1", true);
    Placed generic;
    Placed clustered;
    // Both sets are listened to after their additions, so what is recorded comes from the release
    // event alone.
    listen(plain, generic);
    listen(*m_manager, clustered);

    Event released(RequestManager::RELEASE_APPLICATION);
    // Sent through the shared request manager, which both sets could hear.
    RequestManager::getInstance()->dispatchEvent(released);
    // Markers 1 and 2 are 10 pixels apart and still keep their own ids, since this set does not
    // cluster.
    QCOMPARE(generic.ids, (QStringList{"S||1", "S||2"}));
    // The clustered set has a marker it could place, so its silence shows that it does not refresh
    // on this event.
    QVERIFY(clustered.events.isEmpty());
}

QTEST_MAIN(tst_MarkerManager)
#include "tst_MarkerManager.moc"
