/*
 * Checks which class of marker set the factory makes for an id and in what order it equips the new
 * object. The factory is first asked while one of its two references is absent, then with both in
 * place: for a registered id, for an id nobody registered, and with a substitute default class
 * that notes the calls made on it. The references point to locals of each test, declared before
 * the sets that use them so that they outlive them.
 */
#include "map/markers/GeolocationMarkerManager.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/view/OverlayCanvas.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"

#include <QtTest>

namespace {
// Records what it is given, in order.
class RecordingManager : public MarkerManager {
public:
    // The list is borrowed and has to outlive the manager.
    explicit RecordingManager(QStringList* steps) : steps(steps) {}
    void setMarkersContainer(OverlayCanvas* container) override
    {
        *steps << "container";
        MarkerManager::setMarkersContainer(container);
    }
    // The map manager is looked up at the moment of the call, so the noted text tells whether it
    // had been handed over before the id.
    void setId(const QString& id) override
    {
        *steps << (mapManager() ? "id after map manager" : "id");
        MarkerManager::setId(id);
    }
    QStringList* steps;
};
} // namespace

// The factory of marker sets: the class by id, and what it hands over.
class tst_MarkerManagerFactory : public QObject {
    Q_OBJECT
private slots:
    void init() { DebugLogger::reset(); }
    void cleanup() { RequestManager::resetInstance(); }
    void withoutMapManagerOrContainerNothingIsMade_data();
    void withoutMapManagerOrContainerNothingIsMade();
    void classFollowsTheIdAndTheManagerIsHandedItsReferences();
};

void tst_MarkerManagerFactory::withoutMapManagerOrContainerNothingIsMade_data()
{
    QTest::addColumn<bool>("withMapManager");
    QTest::addColumn<bool>("withContainer");
    // Each row leaves out exactly one of the two references.
    QTest::newRow("no map manager") << false << true;
    QTest::newRow("no container") << true << false;
}

void tst_MarkerManagerFactory::withoutMapManagerOrContainerNothingIsMade()
{
    QFETCH(bool, withMapManager);
    QFETCH(bool, withContainer);
    MapManagerBase mapManager;
    OverlayCanvas canvas;
    MarkerManagerFactory factory;
    if (withMapManager)
        factory.setMapManager(&mapManager);
    if (withContainer)
        factory.setMarkersContainer(&canvas);
    QVERIFY(!factory.getMarkerManager(QStringLiteral("Écoles")));
    QCOMPARE(DebugLogger::cacheLog().back().message(), MarkerManagerFactory::NOT_READY);
}

void tst_MarkerManagerFactory::classFollowsTheIdAndTheManagerIsHandedItsReferences()
{
    MapContainer map(400, 400);
    MapManagerBase mapManager;
    mapManager.setMapContainer(&map);
    OverlayCanvas canvas;
    MarkerManagerFactory factory;
    factory.setMapManager(&mapManager);
    factory.setMarkersContainer(&canvas);
    factory.setMarkerManagerClass(QStringLiteral("GEOLOCATION_MARKER_MANAGER_ID"),
                                  [] { return new GeolocationMarkerManager(); });

    // The factory returns a bare pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<MarkerManagerBase> position(factory.getMarkerManager(QStringLiteral("GEOLOCATION_MARKER_MANAGER_ID")));
    QVERIFY(dynamic_cast<GeolocationMarkerManager*>(position.get()));
    QCOMPARE(position->id(), QStringLiteral("GEOLOCATION_MARKER_MANAGER_ID"));
    QCOMPARE(position->markersContainer(), &canvas);
    QCOMPARE(position->mapContainer(), &map);

    std::unique_ptr<MarkerManagerBase> plain(factory.getMarkerManager(QStringLiteral("Écoles")));
    QVERIFY(dynamic_cast<MarkerManager*>(plain.get()));
    // The cast above would also accept a subclass, so the special class is ruled out separately.
    QVERIFY(!dynamic_cast<GeolocationMarkerManager*>(plain.get()));
    QVERIFY(plain->clustered());

    QStringList steps;
    factory.setBasicMarkerManager([&steps] { return new RecordingManager(&steps); });
    std::unique_ptr<MarkerManagerBase> recorded(factory.getMarkerManager());
    // Even without an id in the request setId is called, last and with a null string.
    QCOMPARE(steps, (QStringList{"container", "id after map manager"}));
    QVERIFY(recorded->id().isNull());
}

QTEST_MAIN(tst_MarkerManagerFactory)
#include "tst_MarkerManagerFactory.moc"
