/*
 * Starts the complete client on the sample application and checks that positions, recorded or sent
 * by a relay, move its map and its marker. `startClient` installs the search library, puts a
 * recorded sensor in place, opens the application and logs in; the tests then ask for the position
 * and compare the map's centre, the marker and the picture requests the server received. Replay
 * speed and capabilities are static, so `init` and `cleanup` set and restore them around each
 * test.
 */
#include "../map/SampleClientRunTest.h"

#include "app/config/CapabilitiesConfig.h"
#include "infosheet/rows/UIFicheInfoRowBase.h"
#include "map/view/MapView.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/markers/MarkerModel.h"
#include "map/markers/MultiMarkerManager.h"
#include "mapcore/layers/LayerManager.h"
#include "search/position/ExternalGPSSensorManager.h"
#include "search/position/GeolocationManager.h"
#include "search/position/RecordedPositionSource.h"
#include "search/search/SearchInstaller.h"

#include <QPushButton>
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
    // Looked up afresh on each call by the manager's marker id, so the result reflects the marker
    // as it is now; it is null while no position is shown.
    IMarkerPtr positionMarker() const
    {
        return m_run->app->multiMarkerManager->getMarker(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID,
                                                         geolocation()->positionMarkerId());
    }
    static bool near(const QPointF& a, const QPointF& b, double metres = 0.5)
    {
        // Straight-line distance in map units: points 0.3 apart both ways are 0.42 apart and count
        // as near with the default of 0.5.
        return std::hypot(a.x() - b.x(), a.y() - b.y()) < metres;
    }

    // The client with the search library installed from the start, reading
    // `readings` as its sensor; the theme asks for the position at start-up
    // when `startup` is set.
    void startClient(bool startup = false, const QList<PositionReading>& readings = {})
    {
        // The theme has to be changed before the client opens the application, as it is read while
        // opening.
        if (startup) {
            QFile file(FakeServer::sampleRoot() + QStringLiteral("/demo/xml/theme.xml"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray theme = file.readAll();
            // Just the scheme, host and port are put in, since RemovePath cuts the rest of the
            // application's address.
            theme.replace("@SERVER_URL@", m_server->applicationUrl().adjusted(QUrl::RemovePath).toString().toUtf8());
            // The attribute is added at the front of the existing start tag. Were the text not
            // found, the theme would stay as it was and the start-up row would fail for lack of a
            // request.
            theme.replace("<CAPABILITIES ", "<CAPABILITIES geolocationStartup=\"true\" ");
            m_server->setFile(QStringLiteral("/demo/xml/theme.xml"), theme);
        }
        m_run = std::make_unique<MapClientRun>();
        SearchInstaller::install(*m_run->app);
        auto sensor = std::make_unique<RecordedPositionSource>(readings);
        // Taken before ownership passes to the geolocation manager, which exists once the
        // installer has run. The sensor must be in place before the application opens, since a
        // start-up request comes by itself once the map is built.
        m_sensor = sensor.get();
        geolocation()->setPositionSource(std::move(sensor));
        QVERIFY(m_run->openApplication(m_url));
        m_run->logIn(QStringLiteral("demo"), QStringLiteral("demo"));
        // Waits for the login and the first picture, then for loading to end, so that tests
        // counting picture requests start from a quiet client.
        QVERIFY(MapClientRun::waitFor([this] { return m_run->app->loggedOnce() && m_run->imageShown(); }));
        QVERIFY(MapClientRun::waitFor([this] { return !m_run->app->isLoading(); }));
    }

    // The extents of the map pictures asked since `from` (width and height by
    // "EMPRISE" = west@south@width@height).
    QList<QSizeF> askedSizes(qsizetype from) const
    {
        QList<QSizeF> sizes;
        const QList<FakeRequest> maps = m_server->commands(QStringLiteral("BuildMap"));
        for (qsizetype i = from; i < maps.size(); ++i) {
            // "650000@6860000@10000@6000" gives 10000 by 6000. With fewer than four parts the size
            // is the default QSizeF of -1 by -1, which fails the test for a positive size instead
            // of being skipped.
            const QStringList parts = FakeCommandAnswers::actionItems(maps.at(i)).value("EMPRISE").split(u'@');
            sizes << (parts.size() >= 4 ? QSizeF(parts.at(2).toDouble(), parts.at(3).toDouble()) : QSizeF());
        }
        return sizes;
    }
    // A search result shown on the map at that point.
    void showResult(const QPointF& at)
    {
        // The name and the field value given here come back joined as "Ecoles||12" when the marker
        // is added.
        auto result = std::make_shared<SearchResultModel>();
        result->setNameRech(QStringLiteral("Ecoles"));
        result->setChampGeo(QStringLiteral("12"));
        result->setCenterX(at.x());
        result->setCenterY(at.y());
        QVERIFY(m_run->app->multiMarkerManager->addMarker(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID,
                                                         MarkerModel(result), QStringLiteral("Ecoles||12")));
    }

    // Borrowed from the geolocation manager, and set by `startClient`; a test that starts the
    // client another way must not use it.
    RecordedPositionSource* m_sensor = nullptr;

private slots:
    void init()
    {
        // Ten milliseconds instead of a second between readings keeps the walk short. It is set
        // before a source is made.
        RecordedPositionSource::REPLAY_INTERVAL_MS = 10;
        setUpRun(false);
    }
    void cleanup()
    {
        // The client is taken down before the static values go back, so it does not run on with
        // changed settings. Qt Test calls this after a failed test as well.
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
        // Opens the map without the search library, so the screen has no manager yet. Installing
        // afterwards must reach the existing screen, which is checked without waiting.
        runToMap();
        QVERIFY(!m_run->mapView()->geolocationManager());
        SearchInstaller::install(*m_run->app);
        QCOMPARE(m_run->mapView()->geolocationManager(), geolocation());
    }

    void recordedPositionsAreFollowedOnTheMapUntilTheUserPans()
    {
        startClient(false, {{48.8566, 2.3522, 15}, {48.8570, 2.3522, 15}, {48.8574, 2.3526, 10}});
        RecordedPositionSource* source = m_sensor;
        // Starting the client with a sensor does not yet ask for permission; that comes with the
        // user's request on the next line.
        QCOMPARE(source->permissionRequests(), 0);
        geolocation()->getGeolocation();
        QVERIFY(MapClientRun::waitFor([&] { return source->remaining() == 0; }));
        const QPointF last = *geolocation()->latestPosition();
        // The walk has to lie within the application's full extent for the checks on the centre to
        // mean anything.
        QVERIFY(last.x() > FakeCommandAnswers::FULL_WEST && last.x() < FakeCommandAnswers::FULL_EAST);
        QVERIFY(last.y() > FakeCommandAnswers::FULL_SOUTH && last.y() < FakeCommandAnswers::FULL_NORTH);
        QVERIFY(near(mapCentre(), last));
        QVERIFY(positionMarker());
        QVERIFY(near(QPointF(positionMarker()->centerX(), positionMarker()->centerY()), last, 1e-6));
        QVERIFY(m_run->mapManager()->mapContainer()->layerManager()->getLayerById(
            GeolocationManager::GEOLOC_DRAW_LAYER_ID));

        // The user pans; the walk goes on under the marker alone.
        m_run->mapManager()->setCenter(last.x() + 800, last.y());
        // Read back from the map rather than computed, so the later comparison rests on where the
        // map really went.
        const QPointF panned = mapCentre();
        source->append({48.8580, 2.3530, 10});
        // The new reading is 0.0006 degrees further north, about 67 metres, far beyond the
        // tolerance of 0.5, so the wait ends when it has been handled.
        QVERIFY(MapClientRun::waitFor([&] { return !near(*geolocation()->latestPosition(), last); }));
        // Panning ends the following: the map keeps the user's centre while the marker moves on to
        // the new position.
        QVERIFY(near(mapCentre(), panned));
        QVERIFY(near(QPointF(positionMarker()->centerX(), positionMarker()->centerY()),
                     *geolocation()->latestPosition(), 1e-6));
        auto* layer = dynamic_cast<MarkerManagerBase*>(
            m_run->app->multiMarkerManager->markerManager(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID));
        QVERIFY(layer);
        // After four readings there is one marker, so a new position moves or replaces it and does
        // not add another.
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
        // Both rows have the same reading waiting, so the theme alone decides whether it is asked
        // for.
        startClient(startup, {{48.8566, 2.3522, 15}});
        QCOMPARE(m_sensor->permissionRequests(), startup ? 1 : 0);
        if (startup)
            QVERIFY(MapClientRun::waitFor([this] { return geolocation()->latestPosition().has_value(); }));
        else
            QVERIFY(!geolocation()->latestPosition());
    }

    void theZoomButtonsNeverAskForAnExtentOfNoSize_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<double>("minScale");
        QTest::newRow("zoom to the result") << QStringLiteral("result") << 4000.0;
        // Here the result and the position are the same point, so the extent enclosing them has no
        // width and no height. The other two rows zoom to a single point, which is just as flat.
        QTest::newRow("zoom to the result at the position") << QStringLiteral("both") << 4000.0;
        QTest::newRow("zoom to the position, no minimum scale") << QStringLiteral("position") << 0.0;
    }
    void theZoomButtonsNeverAskForAnExtentOfNoSize()
    {
        QFETCH(QString, button);
        QFETCH(double, minScale);
        startClient(false, {{48.8566, 2.3522, 15}});
        // Set after the application is open, so that reading the theme comes before it.
        CapabilitiesConfig::geolocationMinScaleStatic = minScale;
        MapView* view = m_run->mapView();
        MapContainer* map = m_run->mapManager()->mapContainer();
        // Counted before the position is asked for, so the size check covers the pictures from
        // that request and from the pan as well as those from the button.
        const qsizetype asked = m_server->commands(QStringLiteral("BuildMap")).size();
        geolocation()->getGeolocation();
        QVERIFY(MapClientRun::waitFor([this] { return geolocation()->latestPosition().has_value(); }));
        const QPointF position = *geolocation()->latestPosition();
        showResult(button == QLatin1String("both") ? position : position + QPointF(300, 200));
        // The map elsewhere, so that every button moves it.
        m_run->mapManager()->setCenter(position.x() + 2000, position.y() + 2000);
        QVERIFY(MapClientRun::waitFor([this] { return !m_run->app->isLoading(); }));
        const MapExtent before = map->getExtent();
        // A second mark, taken after the pan, lets the wait below tell the picture caused by the
        // click from earlier ones.
        const qsizetype clicked = m_server->commands(QStringLiteral("BuildMap")).size();

        if (button == QLatin1String("result"))
            view->zoomSearchResultButton()->click();
        else if (button == QLatin1String("both"))
            view->zoomSearchResultAndPositionButton()->click();
        else
            view->zoomPositionButton()->click();
        QVERIFY(MapClientRun::waitFor([&] { return !askedSizes(clicked).isEmpty() && !m_run->app->isLoading(); }));
        for (const QSizeF& size : askedSizes(asked))
            QVERIFY2(size.width() > 0 && size.height() > 0,
                     qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        const MapExtent after = map->getExtent();
        QVERIFY2(after.width() > 0 && after.height() > 0, qPrintable(after.toString()));
        // Centred on the point, at the scale the map had: the map never jumps out to the whole application.
        const QPointF target = button == QLatin1String("result") ? position + QPointF(300, 200) : position;
        // The map's own coordinates are held in `lon` and `lat` here. For the row with both points
        // the target is the position, which is where the result lies too.
        QVERIFY(near(QPointF(after.center().lon, after.center().lat), target, 1));
        // One percent of slack: a map 10000 wide may come out less than 100 wider or narrower.
        QVERIFY2(qAbs(after.width() - before.width()) < before.width() * 0.01,
                 qPrintable(before.toString() + " -> " + after.toString()));
    }

    void aRelayNamedByTheThemeFeedsTheMap()
    {
        startClient();
        QTcpServer relay;
        QVERIFY(relay.listen(QHostAddress::LocalHost, 0));
        // Calling an empty std::function would throw, so its presence is checked first. It is
        // called directly with the port of the test's relay.
        QVERIFY(CapabilitiesConfig::gpsRelayFactory);
        CapabilitiesConfig::gpsRelayFactory(relay.serverPort());
        QVERIFY(relay.waitForNewConnection(5000));
        std::unique_ptr<QTcpSocket> peer(relay.nextPendingConnection());
        // `current` is null until a reader exists, and the connection completes in the event loop.
        QVERIFY(MapClientRun::waitFor([] {
            return ExternalGPSSensorManager::current() && ExternalGPSSensorManager::current()->isConnected();
        }));
        const double width = m_run->mapManager()->mapContainer()->getExtent().width();
        // The map follows from the user's request on.
        geolocation()->getGeolocation();
        // The client was started with no recorded readings, so the position awaited next can come
        // from the relay alone. The closing brace ends the message, with no line break after it.
        peer->write(R"({"lat": 48.8566, "lon": 2.3522})");
        QVERIFY(MapClientRun::waitFor([this] { return geolocation()->latestPosition().has_value(); }));
        QVERIFY(near(mapCentre(), *geolocation()->latestPosition()));
        // The map is moved to the position but keeps its scale, so the width must not change.
        QVERIFY(qAbs(m_run->mapManager()->mapContainer()->getExtent().width() - width) < 0.01);
        QVERIFY(positionMarker());
    }
};

// The client shows real widgets, so the tests run in a full GUI application.
QTEST_MAIN(tst_GeolocationClientRun)
#include "tst_GeolocationClientRun.moc"
