#include "../app/Screenshots.h"
#include "../app/TempStorage.h"
#include "MapClientRun.h"

#include "app/LoadingOverlay.h"
#include "app/UrlMonitor.h"
#include "protocol/BasicPopUp.h"
#include "protocol/DebugLogger.h"
#include "protocol/EventBroker.h"
#include "protocol/FormatterFactory.h"
#include "protocol/RequestManager.h"
#include "protocol/ServerConfig.h"
#include "protocol/SyncManagerEvent.h"
#include "protocol/User.h"

#include "FakeCommandAnswers.h"
#include "FakeMapImages.h"
#include "FakeServer.h"
#include "FakeTileService.h"

#include <QPushButton>
#include <QtTest>

#include <list>

// The map screen over the sample application's map: its zoom buttons, and
// the server picture when the network goes and comes back.
class tst_MapViewSampleMap : public QObject {
    Q_OBJECT

    std::unique_ptr<TempStorage> m_storage;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeMapImages> m_images;
    std::list<FakeTileService> m_tiles;
    std::unique_ptr<MapClientRun> m_run;

    int buildMaps() const { return int(m_server->commands(QStringLiteral("BuildMap")).size()); }
    static void networkChange(bool available)
    {
        SyncManagerEvent change(SyncManagerEvent::ON_NETWORK_CHANGE, available);
        EventBroker::broadcast(change);
    }

private slots:
    void init()
    {
        m_storage = std::make_unique<TempStorage>();
        DebugLogger::reset();
        ServerConfig::resetRunState();
        UrlMonitor::setPollInterval(50);
        RequestManager::resetInstance();
        FormatterFactory::reset();
        BasicPopUp::setDefaultHideDelay(60000);
        MapView::redisplayRetryDelay = 40;
        MapView::multiTouchOverride = false;
        MapView::operatingSystemOverride = QStringLiteral("Debian GNU/Linux");
        m_server = std::make_unique<FakeServer>(FakeServer::sampleRoot());
        FakeCommandAnswers::install(*m_server);
        m_images = std::make_unique<FakeMapImages>(*m_server);
        m_images->install();
        QVERIFY(m_server->listen());
        for (const QString& name : {QStringLiteral("plan"), QStringLiteral("ortho")})
            m_tiles.emplace_back(*m_server, 4, name, u'/' + FakeServer::SAMPLE_APPLICATION);
        m_run = std::make_unique<MapClientRun>();
        QVERIFY(m_run->openApplication(m_server->applicationUrl().toString()));
        m_run->logIn(QStringLiteral("demo"), QStringLiteral("demo"));
        QVERIFY(MapClientRun::waitFor([this] { return m_run->app->loggedOnce() && m_run->imageShown(); }));
        QVERIFY(MapClientRun::waitFor([this] { return !m_run->app->isLoading(); }));
        // The busy veil fades out after the last answer.
        QTRY_VERIFY(!m_run->app->viewNavigator()->loadingOverlay()->isVisible());
    }
    void cleanup()
    {
        m_run.reset();
        m_tiles.clear();
        m_images.reset();
        m_server.reset();
        m_storage.reset();
        RequestManager::resetInstance();
        FormatterFactory::reset();
        MapView::redisplayRetryDelay = MapView::REDISPLAY_RETRY;
        MapView::multiTouchOverride.reset();
        MapView::operatingSystemOverride = QString();
    }

    void eachStateOverTheSampleMap_data()
    {
        QTest::addColumn<QString>("state");
        for (const QString& state :
             {MapView::NORMAL_STATE, MapView::SEARCH_STATE, MapView::MODIFGEOM_STATE, MapView::MEASURE_STATE})
            QTest::newRow(qPrintable(state)) << state;
    }
    void eachStateOverTheSampleMap()
    {
        QFETCH(QString, state);
        MapView* view = m_run->mapView();
        const QString extent = m_run->mapManager()->currentExtentFormattedOrvik();
        view->setCurrentState(state);
        QCOMPARE(view->currentState(), state);
        QCoreApplication::processEvents();
        // The bar of every state fits: the map keeps its size and extent.
        QCOMPARE(m_run->mapManager()->currentExtentFormattedOrvik(), extent);
        QVERIFY(!writeScreenshot(view, QStringLiteral("mapView_sampleMap_") + state).isEmpty());
    }

    void zoomButtonsHalveAndDoubleTheExtent()
    {
        MapView* view = m_run->mapView();
        MapContainer* map = view->mapContainer();
        QVERIFY(view->singleTouchNavigation()->isVisible());
        const double width = map->getExtent().width();
        view->zoomInButton()->click();
        view->zoomInButton()->click();
        QCOMPARE(map->getExtent().width(), width / 4);
        view->zoomOutButton()->click();
        QCOMPARE(map->getExtent().width(), width / 2);
    }

    void lossHidesTheServerPictureAndLeavesTheSearchAndReturnReloadsIt()
    {
        MapView* view = m_run->mapView();
        QVERIFY(view);
        QVERIFY(!writeScreenshot(view, QStringLiteral("mapView_sampleMap")).isEmpty());
        view->enterSearchState();
        networkChange(false);
        QCOMPARE(view->currentState(), MapView::NORMAL_STATE);
        QVERIFY(!m_run->serverLayer()->isVisible());
        const int before = buildMaps();
        networkChange(true);
        QVERIFY(m_run->serverLayer()->isVisible());
        QTRY_COMPARE(buildMaps(), before + 1);
        QVERIFY(!view->isRedisplayPending());
    }

    void returnBeforeTheSessionRetriesInOneChainUntilTheUserHasAnId()
    {
        MapView* view = m_run->mapView();
        const std::shared_ptr<User> user = FormatterFactory::getInstance()->user();
        const QString session = user->id();
        networkChange(false);
        user->setId(QString());
        const int before = buildMaps();
        // Two returns while the session is not back: one chain waits.
        networkChange(true);
        networkChange(true);
        QVERIFY(view->isRedisplayPending());
        QVERIFY(!m_run->serverLayer()->isVisible());
        QTest::qWait(3 * MapView::redisplayRetryDelay);
        QVERIFY(view->isRedisplayPending());
        QCOMPARE(buildMaps(), before);
        user->setId(session);
        QTRY_VERIFY(!view->isRedisplayPending());
        QVERIFY(m_run->serverLayer()->isVisible());
        QTRY_COMPARE(buildMaps(), before + 1);
        QTest::qWait(3 * MapView::redisplayRetryDelay);
        QCOMPARE(buildMaps(), before + 1);
    }
};

QTEST_MAIN(tst_MapViewSampleMap)
#include "tst_MapViewSampleMap.moc"
