/*
 * Checks which marker class the factory makes for a manager, and how those markers size, name,
 * turn and place themselves. Most tests build a marker directly and feed it a model; the last two
 * wire a map, a canvas, a registry and a manager together, so that adding a result goes through
 * the factory and ends with a placed marker. The icon address and the current pop-up host are
 * global state that a marker reads while it is constructed, so they are set before the marker
 * exists and taken back afterwards.
 */
#include "MarkerTestSupport.h"

#include "app/config/CapabilitiesConfig.h"
#include "map/markers/BasicMarker.h"
#include "map/markers/BasicResultMarker.h"
#include "map/markers/ClusterMarkerEvent.h"
#include "map/markers/GeolocationMarker.h"
#include "map/markers/GeolocationMarkerManager.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerFactory.h"
#include "map/view/OverlayCanvas.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/net/RequestManager.h"

#include <QGraphicsScene>
#include <QtTest>

namespace {
// The registry handing out the factory's markers.
class FactoryRegistry : public IMultiMarkerManager {
public:
    // Passes the asking manager on, since the factory chooses the marker class by it.
    IMarkerPtr getMarkerInstance(IMarkerManager* manager) override { return factory.getMarker(manager); }
    MarkerFactory factory;
};
} // namespace

// The display markers and the factory that makes them.
class tst_MarkerFactory : public QObject {
    Q_OBJECT
private slots:
    // Starts each test with an empty log, so that the last entry belongs to the test that reads
    // it.
    void init() { DebugLogger::reset(); }
    void cleanup()
    {
        // The address is static; left set, it would keep later markers from using the built-in
        // picture.
        CapabilitiesConfig::geolocationIcon = QString();
        RequestManager::resetInstance();
    }
    void factoryChoosesTheMarkerByManager();
    void positionIconSizeReadsTheAddressQuery_data();
    void positionIconSizeReadsTheAddressQuery();
    void builtInPositionIconFollowsTheDensity_data();
    void builtInPositionIconFollowsTheDensity();
    void markersRefuseAModelOfTheWrongKind();
    void proxPinZoomExtentIsThreePointSixTimesTheMembers();
    void resultTooltipShowsTheValueOnlyWhenThere_data();
    void resultTooltipShowsTheValueOnlyWhenThere();
    void positionMarkerTurnsToTheHeadingAndSitsOnItsCentre_data();
    void positionMarkerTurnsToTheHeadingAndSitsOnItsCentre();
    void markersGroupGoingFirstLeavesTheMarkersToTheirSet();
};

void tst_MarkerFactory::factoryChoosesTheMarkerByManager()
{
    MarkerFactory factory;
    MarkerManager plain;
    GeolocationMarkerManager position;
    QVERIFY(dynamic_cast<BasicMarker*>(factory.getMarker(&plain).get()));
    // No manager at all is accepted and gives the same plain marker as an ordinary one.
    QVERIFY(dynamic_cast<BasicMarker*>(factory.getMarker(nullptr).get()));
    QVERIFY(dynamic_cast<GeolocationMarker*>(factory.getMarker(&position).get()));
}

// Without usable figures a side stays at 36, and each figure read is held between 1 and 512.
void tst_MarkerFactory::positionIconSizeReadsTheAddressQuery_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("no query") << "http://127.0.0.1:1/pos.png" << QSizeF(36, 36);
    // Once size is read it gives both sides, and the width that follows it no longer counts.
    QTest::newRow("size ends the reading") << "http://127.0.0.1:1/pos.png?size=40&width=10" << QSizeF(40, 40);
    // Each side is read on its own, so the height keeps its 36.
    QTest::newRow("width alone") << "http://127.0.0.1:1/pos.png?width=50" << QSizeF(50, 36);
    QTest::newRow("height without value") << "http://127.0.0.1:1/pos.png?height" << QSizeF(36, 36);
    QTest::newRow("width then height") << "http://127.0.0.1:1/pos.png?a=1&width=20&height=30" << QSizeF(20, 30);
    QTest::newRow("huge size is clamped") << "http://127.0.0.1:1/pos.png?size=100000" << QSizeF(512, 512);
    // Both 0 and -4 are raised to 1, so the icon keeps an area.
    QTest::newRow("zero and negative are clamped") << "http://127.0.0.1:1/pos.png?width=0&height=-4" << QSizeF(1, 1);
    QTest::newRow("not a number is skipped") << "http://127.0.0.1:1/pos.png?width=big" << QSizeF(36, 36);
}

void tst_MarkerFactory::positionIconSizeReadsTheAddressQuery()
{
    QFETCH(QString, url);
    QFETCH(QSizeF, size);
    // Must come before the marker is constructed. The size is compared at once, so it has to come
    // from the address and not from a picture that was loaded.
    CapabilitiesConfig::geolocationIcon = url;
    GeolocationMarker marker;
    QCOMPARE(QSizeF(marker.width(), marker.height()), size);
    QCOMPARE(marker.iconUrl(), url);
}

// The side does not grow in step with the density: 240 dpi still gives the 36 of 160 dpi, and 320
// dpi gives 48.
void tst_MarkerFactory::builtInPositionIconFollowsTheDensity_data()
{
    QTest::addColumn<int>("density");
    QTest::addColumn<double>("side");
    QTest::newRow("160 dpi") << 160 << 36.0;
    QTest::newRow("240 dpi") << 240 << 36.0;
    QTest::newRow("320 dpi") << 320 << 48.0;
}

void tst_MarkerFactory::builtInPositionIconFollowsTheDensity()
{
    QFETCH(int, density);
    QFETCH(double, side);
    // Declared before the host that is built on it, so it is destroyed after the host.
    QWidget window;
    OverlayPopUpHost host(&window);
    host.setScreenDensity(density);
    // The host has to be current while the marker is constructed, as that is when the density is
    // used.
    IPopUpHost::setCurrent(&host);
    GeolocationMarker marker;
    // Taken back before the checks, which could leave the function early with the global pointer
    // still on a local host.
    IPopUpHost::setCurrent(nullptr);
    QCOMPARE(QSizeF(marker.width(), marker.height()), QSizeF(side, side));
    QVERIFY(marker.iconUrl().isEmpty());
    QVERIFY(!marker.picture().isNull());
    // The offset is half the side, 24 for a 48-pixel icon, which puts the middle of the picture on
    // the position.
    QCOMPARE(QPointF(marker.offsetX(), marker.offsetY()), QPointF(side / 2, side / 2));
}

void tst_MarkerFactory::markersRefuseAModelOfTheWrongKind()
{
    BasicMarker pin;
    // A fitting model goes in first, so the null found below shows that a wrong one clears the
    // marker instead of leaving the old model in place.
    pin.setModel(proxResult(proxSearch("P"), "1", 1, 2));
    pin.setModel(searchResult("S", "1", 1, 2));
    QVERIFY(pin.model().isNull());
    QCOMPARE(DebugLogger::cacheLog().back().message(), BasicMarker::CAST_ERROR);

    BasicResultMarker result;
    // The kinds are the other way round here: this marker refuses the proximity result that the
    // pin accepts.
    result.setModel(proxResult(proxSearch("P"), "1", 1, 2));
    QVERIFY(result.model().isNull());
    QVERIFY(result.uniqueId().isNull());
    QCOMPARE(DebugLogger::cacheLog().back().message(), BasicResultMarker::CAST_ERROR);

    GeolocationMarker position;
    position.setModel(searchResult("S", "FAKE_SRM", 1, 2));
    // The position marker does take a search result and builds its id from the search and the
    // object, joined by two bars.
    QCOMPARE(position.uniqueId(), QStringLiteral("S||FAKE_SRM"));
    // An empty model is the way to clear the marker.
    position.setModel(MarkerModel());
    QVERIFY(position.model().isNull());
}

void tst_MarkerFactory::proxPinZoomExtentIsThreePointSixTimesTheMembers()
{
    const auto search = proxSearch("P");
    search->setIconPath(QString());
    BasicMarker pin;
    // The plus sign over the top-right corner is part of what the pin covers.
    const QPointF corner(pin.width() + 2, -2);
    // A graphics item must paint inside its bounding rectangle, so the rectangle has to grow once
    // the marker is clustered, or the sign could be cut or leave traces.
    QVERIFY(!pin.boundingRect().contains(corner));
    pin.setClustered(true);
    QVERIFY(pin.boundingRect().contains(corner));
    // The members are given as 3 then 1 and the id still reads 1 then 3, so it does not depend on
    // their order.
    pin.setClusteredData({MarkerModel(proxResult(search, "3", 100, 50)), MarkerModel(proxResult(search, "1", 200, 100))});
    QCOMPARE(pin.uniqueId(), QStringLiteral("P@1@3"));
    // Stays empty if the event does not come, which the check after the zoom catches before the
    // value is read.
    std::optional<MapExtent> zoomed;
    pin.addEventListener(ClusterMarkerEvent::ON_ZOOM_CLUSTER,
                         [&zoomed](Event& e) { zoomed = static_cast<ClusterMarkerEvent&>(e).mapExtent(); });
    pin.zoomOnCluster();
    QVERIFY(zoomed);
    // The members span 100 to 200 across and 50 to 100 up. That gives 100 * 3.6 = 360 and 50 * 3.6
    // = 180, around the middle at (150, 75).
    QCOMPARE(zoomed->width(), 360.0);
    QCOMPARE(zoomed->height(), 180.0);
    QCOMPARE((zoomed->east + zoomed->west) / 2, 150.0);
    QCOMPARE((zoomed->north + zoomed->south) / 2, 75.0);
}

void tst_MarkerFactory::resultTooltipShowsTheValueOnlyWhenThere_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("tooltip");
    // An empty value must not leave a line break hanging after the name.
    QTest::newRow("empty value") << "" << "<b>Mairie</b>";
    QTest::newRow("with value") << "12 rue Haute" << "<b>Mairie</b><br />12 rue Haute";
}

void tst_MarkerFactory::resultTooltipShowsTheValueOnlyWhenThere()
{
    QFETCH(QString, value);
    QFETCH(QString, tooltip);
    auto result = searchResult("S", "1", 1, 2);
    result->setName("Mairie");
    result->setValue(value);
    BasicResultMarker marker;
    marker.setModel(result);
    QCOMPARE(marker.toolTip(), tooltip);
    QCOMPARE(QSizeF(marker.width(), marker.height()), QSizeF(27, 27));
}

void tst_MarkerFactory::positionMarkerTurnsToTheHeadingAndSitsOnItsCentre_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<double>("rotation");
    // Rotation is in degrees, so a heading of 30 turns the marker by 60.
    QTest::newRow("heading 30") << "30" << 60.0;
    // This figure means that no heading is known, and the marker stays unturned.
    QTest::newRow("no heading code") << "9999" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void tst_MarkerFactory::positionMarkerTurnsToTheHeadingAndSitsOnItsCentre()
{
    QFETCH(QString, heading);
    QFETCH(double, rotation);
    // The map, the canvas and the registry are declared before the manager that is given their
    // addresses, so they outlive it.
    MapContainer map(400, 400);
    // The bounds go north, south, east, west. With 400 units over 400 pixels one unit is one
    // pixel, and as y points up on the map, (100, 300) falls on pixel (100, 100). Half the icon,
    // 18, is then taken off to reach 82.
    map.setExtent(MapExtent(400, 0, 400, 0), false);
    MapManagerBase mapManager;
    mapManager.setMapContainer(&map);
    OverlayCanvas canvas;
    canvas.setSize(400, 400);
    FactoryRegistry registry;
    GeolocationMarkerManager manager;
    manager.setMarkersContainer(&canvas);
    manager.setMapManager(&mapManager);
    manager.setMultiMarkerManager(&registry);
    QVERIFY(!manager.clustered());

    auto result = searchResult("GEO", "FAKE_SRM", 100, 300);
    // The heading travels as the value of the result, so it has to be set before the marker is
    // added.
    result->setValue(heading);
    const IMarkerPtr marker = manager.addMarker(result, "GEO||FAKE_SRM");
    auto* position = dynamic_cast<GeolocationMarker*>(marker.get());
    QVERIFY(position);
    QCOMPARE(position->parentItem(), &canvas);
    QCOMPARE(position->rotation(), rotation);
    // The centre of the 36-pixel icon on the position (100, 100 in pixels).
    QCOMPARE(QPointF(position->x(), position->y()), QPointF(82, 82));
    // The turn is applied again when the marker does not move.
    position->setRotation(0);
    manager.refreshMarkersPosition();
    QCOMPARE(position->rotation(), rotation);
}

// A graphics item deletes its children when it is destroyed, while this marker is also held by
// shared pointers. The group therefore has to let go of its markers first, or they would be freed
// twice.
void tst_MarkerFactory::markersGroupGoingFirstLeavesTheMarkersToTheirSet()
{
    MapContainer map(400, 400);
    map.setExtent(MapExtent(400, 0, 400, 0), false);
    MapManagerBase mapManager;
    mapManager.setMapContainer(&map);
    QGraphicsScene scene;
    // Made with new because the test deletes it by hand, while the scene and the manager are still
    // alive.
    auto* canvas = new OverlayCanvas();
    scene.addItem(canvas);
    canvas->setSize(400, 400);
    FactoryRegistry registry;
    GeolocationMarkerManager manager;
    manager.setMarkersContainer(canvas);
    manager.setMapManager(&mapManager);
    manager.setMultiMarkerManager(&registry);
    // This shared pointer keeps the marker alive, so it can still be looked at once the group is
    // gone.
    const IMarkerPtr marker = manager.addMarker(searchResult("GEO", "FAKE_SRM", 100, 300), "GEO||FAKE_SRM");
    auto* item = dynamic_cast<QGraphicsItem*>(marker.get());
    QCOMPARE(item->scene(), &scene);

    // Deleting the item also takes it out of the scene, so the scene does not delete it again.
    delete canvas;
    QVERIFY(!item->parentItem());
    QVERIFY(!item->scene());
    // The manager must have forgotten the group too, as the refresh below would otherwise use a
    // destroyed one.
    QVERIFY(!manager.markersContainer());
    // The set still refreshes its marker without a group to place it in.
    manager.refreshMarkersPosition();
    QCOMPARE(manager.getMarkers().size(), 1);
}

QTEST_MAIN(tst_MarkerFactory)
#include "tst_MarkerFactory.moc"
