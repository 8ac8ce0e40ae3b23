/*
 * Runs the sample application against its test server and drives the map screen as a user and a
 * network would. Each test gets a run of its own from init, which brings it to the map. Requests
 * are judged by counting the BuildMap commands the server received, so a test takes that count
 * before the step it measures. Connectivity is played by broadcasting an event, with no real
 * connection touched.
 */
#include "../app/Screenshots.h"
#include "SampleClientRunTest.h"

#include "app/widgets/LoadingOverlay.h"
#include "protocol/events/EventBroker.h"
#include "protocol/events/SyncManagerEvent.h"
#include "protocol/model/User.h"

#include <QPushButton>

// The map screen over the sample application's map: its zoom buttons, and
// the server picture when the network goes and comes back.
class tst_MapViewSampleMap : public SampleClientRunTest {
    Q_OBJECT

    int buildMaps() const { return int(m_server->commands(QStringLiteral("BuildMap")).size()); }
    // The tests read the view's state right after this call, so they count on listeners having
    // handled the event before broadcast returns.
    static void networkChange(bool available)
    {
        SyncManagerEvent change(SyncManagerEvent::ON_NETWORK_CHANGE, available);
        EventBroker::broadcast(change);
    }

private slots:
    void init()
    {
        // The delay is static and is shortened before the run starts, so that waiting three
        // periods costs 120 ms.
        MapView::redisplayRetryDelay = 40;
        setUpRun();
        runToMap();
        // The busy veil fades out after the last answer.
        QTRY_VERIFY(!m_run->app->viewNavigator()->loadingOverlay()->isVisible());
    }
    void cleanup()
    {
        tearDownRun();
        // Being static, the delay outlives the run and would otherwise carry over into the next
        // test.
        MapView::redisplayRetryDelay = MapView::REDISPLAY_RETRY;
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
        // Lets queued layout work run, so that a bar pushing the map to another size would show in
        // the extent compared next.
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
        // Two clicks halve the width twice, giving a quarter; the one click out then doubles that
        // to a half.
        QCOMPARE(map->getExtent().width(), width / 4);
        view->zoomOutButton()->click();
        QCOMPARE(map->getExtent().width(), width / 2);
    }

    void lossHidesTheServerPictureAndLeavesTheSearchAndReturnReloadsIt()
    {
        MapView* view = m_run->mapView();
        QVERIFY(view);
        QVERIFY(!writeScreenshot(view, QStringLiteral("mapView_sampleMap")).isEmpty());
        // Leaving the normal state first makes the check below prove that the loss itself ended
        // the search.
        view->enterSearchState();
        networkChange(false);
        QCOMPARE(view->currentState(), MapView::NORMAL_STATE);
        QVERIFY(!m_run->serverLayer()->isVisible());
        // Counted after the loss, so that the one extra command can come from the return alone.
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
        // An empty id plays the session that is not back yet; the real one is kept above to be put
        // back later.
        user->setId(QString());
        const int before = buildMaps();
        // Two returns while the session is not back: one chain waits.
        networkChange(true);
        networkChange(true);
        QVERIFY(view->isRedisplayPending());
        QVERIFY(!m_run->serverLayer()->isVisible());
        // Several retry periods pass here, and the chain must still be waiting without having
        // asked the server for a map.
        QTest::qWait(3 * MapView::redisplayRetryDelay);
        QVERIFY(view->isRedisplayPending());
        QCOMPARE(buildMaps(), before);
        user->setId(session);
        QTRY_VERIFY(!view->isRedisplayPending());
        QVERIFY(m_run->serverLayer()->isVisible());
        QTRY_COMPARE(buildMaps(), before + 1);
        // Leaves time for a second chain to show itself: had each return started its own, another
        // BuildMap would arrive here.
        QTest::qWait(3 * MapView::redisplayRetryDelay);
        QCOMPARE(buildMaps(), before + 1);
    }
};

QTEST_MAIN(tst_MapViewSampleMap)
#include "tst_MapViewSampleMap.moc"
