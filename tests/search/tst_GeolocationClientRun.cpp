#include "../map/SampleClientRunTest.h"

#include "app/CapabilitiesConfig.h"
#include "infosheet/UIFicheInfoRowBase.h"
#include "map/MarkerManagerBase.h"
#include "map/MultiMarkerManager.h"
#include "mapcore/LayerManager.h"
#include "search/ExternalGPSSensorManager.h"
#include "search/GeolocationManager.h"
#include "search/RecordedPositionSource.h"
#include "search/SearchInstaller.h"

#include <QTcpServer>
#include <QTcpSocket>

// The running client with the sample application: recorded positions of a
// walk through the sample's area are followed on its map, and a relay named
// by the theme feeds the same map.
class tst_GeolocationClientRun : public SampleClientRunTest {
    Q_OBJECT

    GeolocationManager* geolocation() const { return m_run->app->geolocationManager; }
    QPointF mapCentre() const
    {
        const MapExtent e = m_run->mapManager()->mapContainer()->getExtent();
        return QPointF((e.west + e.east) / 2, (e.south + e.north) / 2);
    }
    IMarkerPtr positionMarker() const
    {
        return m_run->app->multiMarkerManager->getMarker(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID,
                                                         geolocation()->positionMarkerId());
    }
    static bool near(const QPointF& a, const QPointF& b, double metres = 0.5)
    {
        return std::hypot(a.x() - b.x(), a.y() - b.y()) < metres;
    }

    // The client with the search library installed from the start, reading
    // `readings` as its sensor; the theme asks for the position at start-up
    // when `startup` is set.
    void startClient(bool startup = false, const QList<PositionReading>& readings = {})
    {
        if (startup) {
            QFile file(FakeServer::sampleRoot() + QStringLiteral("/demo/xml/theme.xml"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray theme = file.readAll();
            theme.replace("@SERVER_URL@", m_server->applicationUrl().adjusted(QUrl::RemovePath).toString().toUtf8());
            theme.replace("<CAPABILITIES ", "<CAPABILITIES geolocationStartup=\"true\" ");
            m_server->setFile(QStringLiteral("/demo/xml/theme.xml"), theme);
        }
        m_run = std::make_unique<MapClientRun>();
        SearchInstaller::install(*m_run->app);
        auto sensor = std::make_unique<RecordedPositionSource>(readings);
        m_sensor = sensor.get();
        geolocation()->setPositionSource(std::move(sensor));
        QVERIFY(m_run->openApplication(m_url));
        m_run->logIn(QStringLiteral("demo"), QStringLiteral("demo"));
        QVERIFY(MapClientRun::waitFor([this] { return m_run->app->loggedOnce() && m_run->imageShown(); }));
        QVERIFY(MapClientRun::waitFor([this] { return !m_run->app->isLoading(); }));
    }

    RecordedPositionSource* m_sensor = nullptr;

private slots:
    void init()
    {
        RecordedPositionSource::REPLAY_INTERVAL_MS = 10;
        setUpRun(false);
    }
    void cleanup()
    {
        tearDownRun();
        RecordedPositionSource::REPLAY_INTERVAL_MS = 1000;
        CapabilitiesConfig::resetShared();
    }

    void theManagerReachesTheMapScreenAndTheSheets()
    {
        startClient();
        QVERIFY(geolocation());
        QCOMPARE(m_run->mapView()->geolocationManager(), geolocation());
        QCOMPARE(UIFicheInfoRowBase::geolocationManager(), geolocation());
    }

    void aMapScreenMadeBeforeTheInstallationGetsTheManagerAtOnce()
    {
        runToMap();
        QVERIFY(!m_run->mapView()->geolocationManager());
        SearchInstaller::install(*m_run->app);
        QCOMPARE(m_run->mapView()->geolocationManager(), geolocation());
    }

    void recordedPositionsAreFollowedOnTheMapUntilTheUserPans()
    {
        startClient(false, {{48.8566, 2.3522, 15}, {48.8570, 2.3522, 15}, {48.8574, 2.3526, 10}});
        RecordedPositionSource* source = m_sensor;
        QCOMPARE(source->permissionRequests(), 0);
        geolocation()->getGeolocation();
        QVERIFY(MapClientRun::waitFor([&] { return source->remaining() == 0; }));
        const QPointF last = *geolocation()->latestPosition();
        QVERIFY(last.x() > FakeCommandAnswers::FULL_WEST && last.x() < FakeCommandAnswers::FULL_EAST);
        QVERIFY(last.y() > FakeCommandAnswers::FULL_SOUTH && last.y() < FakeCommandAnswers::FULL_NORTH);
        QVERIFY(near(mapCentre(), last));
        QVERIFY(positionMarker());
        QVERIFY(near(QPointF(positionMarker()->centerX(), positionMarker()->centerY()), last, 1e-6));
        QVERIFY(m_run->mapManager()->mapContainer()->layerManager()->getLayerById(
            GeolocationManager::GEOLOC_DRAW_LAYER_ID));

        // The user pans; the walk goes on under the marker alone.
        m_run->mapManager()->setCenter(last.x() + 800, last.y());
        const QPointF panned = mapCentre();
        source->append({48.8580, 2.3530, 10});
        QVERIFY(MapClientRun::waitFor([&] { return !near(*geolocation()->latestPosition(), last); }));
        QVERIFY(near(mapCentre(), panned));
        QVERIFY(near(QPointF(positionMarker()->centerX(), positionMarker()->centerY()),
                     *geolocation()->latestPosition(), 1e-6));
        auto* layer = dynamic_cast<MarkerManagerBase*>(
            m_run->app->multiMarkerManager->markerManager(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID));
        QVERIFY(layer);
        QCOMPARE(layer->getMarkers().size(), 1);
    }

    void thePositionIsAskedOnceTheMapIsBuiltWhenTheThemeSaysSo_data()
    {
        QTest::addColumn<bool>("startup");
        QTest::newRow("geolocationStartup") << true;
        QTest::newRow("by default") << false;
    }
    void thePositionIsAskedOnceTheMapIsBuiltWhenTheThemeSaysSo()
    {
        QFETCH(bool, startup);
        startClient(startup, {{48.8566, 2.3522, 15}});
        QCOMPARE(m_sensor->permissionRequests(), startup ? 1 : 0);
        if (startup)
            QVERIFY(MapClientRun::waitFor([this] { return geolocation()->latestPosition().has_value(); }));
        else
            QVERIFY(!geolocation()->latestPosition());
    }

    void aRelayNamedByTheThemeFeedsTheMap()
    {
        startClient();
        QTcpServer relay;
        QVERIFY(relay.listen(QHostAddress::LocalHost, 0));
        QVERIFY(CapabilitiesConfig::gpsRelayFactory);
        CapabilitiesConfig::gpsRelayFactory(relay.serverPort());
        QVERIFY(relay.waitForNewConnection(5000));
        std::unique_ptr<QTcpSocket> peer(relay.nextPendingConnection());
        QVERIFY(MapClientRun::waitFor([] {
            return ExternalGPSSensorManager::current() && ExternalGPSSensorManager::current()->isConnected();
        }));
        const double width = m_run->mapManager()->mapContainer()->getExtent().width();
        // The map follows from the user's request on.
        geolocation()->getGeolocation();
        peer->write(R"({"lat": 48.8566, "lon": 2.3522})");
        QVERIFY(MapClientRun::waitFor([this] { return geolocation()->latestPosition().has_value(); }));
        QVERIFY(near(mapCentre(), *geolocation()->latestPosition()));
        QVERIFY(qAbs(m_run->mapManager()->mapContainer()->getExtent().width() - width) < 0.01);
        QVERIFY(positionMarker());
    }
};

QTEST_MAIN(tst_GeolocationClientRun)
#include "tst_GeolocationClientRun.moc"
