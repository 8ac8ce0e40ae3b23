#include "app/shell/ApplicationManagerBase.h"
#include "app/shell/IApplicationManager.h"
#include "app/shell/SyncManagerBase.h"
#include "app/shell/UrlMonitor.h"
#include "protocol/events/EventBroker.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/net/RequestManager.h"
#include "protocol/events/SyncManagerEvent.h"
#include "protocol/ui/VyAlert.h"

#include "FakeServer.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {
// Stands for the application manager: counts the configuration loads and
// whether a later "baseUrlSet" listener ran.
class StubApplicationManager : public IApplicationManager {
public:
    QString url;
    int configLoads = 0;
    // The online flag as it was when the configuration was first asked for. It shows whether the
    // status had been written before the load, which a check after the test could not tell.
    bool onlineAtFirstLoad = false;
    int laterListenerRuns = 0;

    StubApplicationManager()
    {
        // Added in the constructor, before the sync manager is attached, and still expected to
        // hear the event after it. A count of 0 therefore means that the sync manager stopped the
        // event.
        addEventListener(SyncManagerBase::BASE_URL_SET, [this](Event&) { ++laterListenerRuns; });
    }
    QString baseUrl() const override { return url; }
    void initializeMainConfig() override
    {
        // The old value is compared, so the flag is sampled on the first call and later loads
        // leave it alone.
        if (configLoads++ == 0)
            onlineAtFirstLoad = RequestManager::IS_ONLINE;
    }
    QString vyWebSiteUrl() const override { return {}; }
    QString applicationName() const override { return {}; }
    QString applicationVersion() const override { return {}; }
    QString applicationBuildVersion() const override { return {}; }

    // The address is stored before the dispatch because listeners read it back through baseUrl()
    // while the event is running.
    void choose(const QString& baseUrl)
    {
        url = baseUrl;
        Event e(SyncManagerBase::BASE_URL_SET);
        dispatchEvent(e);
    }
};
}

class tst_SyncManagerBase : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStatusIsSilentAndLoadsTheConfiguration();
    void sameApplicationAgainLoadsAtOnceWithoutNewMonitor();
    void anotherApplicationReplacesTheMonitor();
    void serverStoppedAndRestartedIsBroadcastWithToasts();
    void unreachableFirstStatusStillContinues();
    void serverIsLostOnlyAfterRepeatedFailures_data();
    void serverIsLostOnlyAfterRepeatedFailures();

private:
    // Reduces the address with the application's own baseUrlOf(), so the stub hands out the same
    // form as the real manager's helper.
    QString appUrl(FakeServer& server) const { return ApplicationManagerBase::baseUrlOf(server.applicationUrl().toString()); }

    QWidget m_window;
    std::unique_ptr<OverlayPopUpHost> m_host;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<StubApplicationManager> m_app;
    std::unique_ptr<SyncManagerBase> m_sync;
    // One entry per network change heard, true for back and false for lost. Comparing the whole
    // list also checks that nothing was announced twice.
    QList<bool> m_broadcasts;
};

// The pop-up host is made current before the sync manager exists, so toasts have a place to
// appear. The online flag starts as false, so a true seen later was set during the test.
void tst_SyncManagerBase::init()
{
    m_window.resize(360, 640);
    m_host = std::make_unique<OverlayPopUpHost>(&m_window);
    IPopUpHost::setCurrent(m_host.get());
    UrlMonitor::setPollInterval(50);
    UrlMonitor::setPollTimeout(500);
    RequestManager::IS_ONLINE = false;
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_app = std::make_unique<StubApplicationManager>();
    m_sync = std::make_unique<SyncManagerBase>();
    m_sync->setApplicationManager(m_app.get());
    m_broadcasts.clear();
    EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, [this](Event& e) {
        m_broadcasts << static_cast<SyncManagerEvent&>(e).available();
    });
}

void tst_SyncManagerBase::cleanup()
{
    // The subscription captures this test object and fills m_broadcasts, so it is removed before
    // the objects that may still dispatch are taken down.
    EventBroker::clearAllSubscriptions();
    // The sync manager holds a raw pointer to the stub and has to go first.
    m_sync.reset();
    m_app.reset();
    m_server.reset();
    // The current host is cleared before the object is deleted, so the static pointer does not
    // dangle.
    IPopUpHost::setCurrent(nullptr);
    m_host.reset();
    UrlMonitor::resetIntervals();
    RequestManager::IS_ONLINE = false;
}

void tst_SyncManagerBase::firstStatusIsSilentAndLoadsTheConfiguration()
{
    m_app->choose(appUrl(*m_server));
    // Checked right after the dispatch: the event was stopped and the load waits for the first
    // status.
    QCOMPARE(m_app->laterListenerRuns, 0);
    QVERIFY(m_sync->urlMonitor());
    QCOMPARE(m_sync->urlMonitor()->url().path(), QStringLiteral("/demo/xml/config.xml"));
    QTRY_COMPARE(m_app->configLoads, 1);
    QVERIFY(m_app->onlineAtFirstLoad);
    QVERIFY(m_sync->isInitialized());
    // Leaves time for several more polls. Further successful answers are not changes and must stay
    // silent.
    QTest::qWait(200);
    QVERIFY(m_broadcasts.isEmpty());
    QVERIFY(VyAlert::lightPopUp() == nullptr || VyAlert::lightPopUp()->alertText().isEmpty());
}

void tst_SyncManagerBase::sameApplicationAgainLoadsAtOnceWithoutNewMonitor()
{
    m_app->choose(appUrl(*m_server));
    QTRY_COMPARE(m_app->configLoads, 1);
    UrlMonitor* monitor = m_sync->urlMonitor();
    m_app->choose(appUrl(*m_server));
    // No waiting here: for an address already watched the load happens inside the dispatch. The
    // unchanged pointer below shows that the monitor was kept.
    QCOMPARE(m_app->configLoads, 2);
    QCOMPARE(m_sync->urlMonitor(), monitor);
    // Already watched: the event goes on to the other listeners.
    QCOMPARE(m_app->laterListenerRuns, 1);
    QVERIFY(m_broadcasts.isEmpty());
}

void tst_SyncManagerBase::anotherApplicationReplacesTheMonitor()
{
    m_app->choose(appUrl(*m_server));
    QTRY_COMPARE(m_app->configLoads, 1);
    FakeServer other;
    QVERIFY(other.listen());
    m_app->choose(appUrl(other));
    QCOMPARE(m_app->laterListenerRuns, 0);
    // Both servers use the same path, so the port is what tells the new monitor's address from the
    // old one.
    QCOMPARE(m_sync->urlMonitor()->url().port(), int(other.port()));
    QTRY_COMPARE(m_app->configLoads, 2);
    QVERIFY(m_broadcasts.isEmpty());
    // The old server going away says nothing: it is no longer watched.
    m_server.reset();
    QTest::qWait(300);
    QVERIFY(m_broadcasts.isEmpty());
}

void tst_SyncManagerBase::serverStoppedAndRestartedIsBroadcastWithToasts()
{
    m_app->choose(appUrl(*m_server));
    QTRY_COMPARE(m_app->configLoads, 1);
    // Read before the server is destroyed. The monitor keeps polling the same address, so the
    // replacement has to listen on this very port to be noticed.
    const quint16 port = m_server->port();
    m_server.reset();
    QTRY_COMPARE(m_broadcasts, QList<bool>{false});
    QVERIFY(!RequestManager::IS_ONLINE);
    QCOMPARE(VyAlert::lightPopUp()->alertText(), SyncManagerBase::NETWORK_LOST_TEXT);
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen(port));
    QTRY_COMPARE(m_broadcasts, (QList<bool>{false, true}));
    QVERIFY(RequestManager::IS_ONLINE);
    QCOMPARE(VyAlert::lightPopUp()->alertText(), SyncManagerBase::NETWORK_BACK_TEXT);
    // The return of the network is announced, but the configuration is not loaded a second time.
    QCOMPARE(m_app->configLoads, 1);
}

void tst_SyncManagerBase::unreachableFirstStatusStillContinues()
{
    // Set to true on purpose: the false found at the first load then proves that the failed poll
    // wrote the flag.
    RequestManager::IS_ONLINE = true;
    // The address is taken while the server still exists; after the reset nothing listens there.
    const QString url = appUrl(*m_server);
    m_server.reset();
    m_app->choose(url);
    QTRY_COMPARE(m_app->configLoads, 1);
    QVERIFY(!m_app->onlineAtFirstLoad);
    QVERIFY(m_broadcasts.isEmpty());
}

void tst_SyncManagerBase::serverIsLostOnlyAfterRepeatedFailures_data()
{
    QTest::addColumn<FakeFault>("fault");
    // The delay of 400 is longer than the poll timeout of 150 set in the test, so the poll gives
    // up before the answer comes. The other row gets its answer in time, but with an error status.
    QTest::newRow("answer slower than the poll allows") << FakeFault::delay(400);
    QTest::newRow("error status") << FakeFault::status(503);
}

void tst_SyncManagerBase::serverIsLostOnlyAfterRepeatedFailures()
{
    QFETCH(FakeFault, fault);
    // Shortened before choose(), so that the monitor works with it from its first poll.
    UrlMonitor::setPollTimeout(150);
    m_app->choose(appUrl(*m_server));
    QTRY_COMPARE(m_app->configLoads, 1);
    UrlMonitor* monitor = m_sync->urlMonitor();
    QTRY_COMPARE(monitor->available(), std::optional<bool>(true));
    const QString config = QStringLiteral("/demo/xml/config.xml");

    // Fewer failures than the limit, then an answer: still reachable.
    m_server->failPath(config, fault, UrlMonitor::MAX_FAILURES - 1);
    QTRY_COMPARE_WITH_TIMEOUT(monitor->failuresInARow(), UrlMonitor::MAX_FAILURES - 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(monitor->failuresInARow(), 0, 5000);
    QVERIFY(m_broadcasts.isEmpty());
    QVERIFY(RequestManager::IS_ONLINE);

    // As many in a row as the limit: lost; the first answer after: back.
    m_server->failPath(config, fault, UrlMonitor::MAX_FAILURES);
    QTRY_COMPARE_WITH_TIMEOUT(m_broadcasts, QList<bool>{false}, 5000);
    QVERIFY(!RequestManager::IS_ONLINE);
    QTRY_COMPARE_WITH_TIMEOUT(m_broadcasts, (QList<bool>{false, true}), 5000);
    QVERIFY(RequestManager::IS_ONLINE);
    QCOMPARE(VyAlert::lightPopUp()->alertText(), SyncManagerBase::NETWORK_BACK_TEXT);
}

QTEST_MAIN(tst_SyncManagerBase)
#include "tst_SyncManagerBase.moc"
