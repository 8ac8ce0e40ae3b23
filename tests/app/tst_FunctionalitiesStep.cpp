/*
 * Starts the application object in a window, walks it to the login screen, puts a user in place
 * and then dispatches GET_FUNCTIONALITIES on the navigator. Listeners on that navigator record
 * action and view ids, and the tests wait on these records because the answers arrive through the
 * event loop. startRun and stopRun can be called repeatedly within one test, so a second run can
 * work on what the first one stored.
 */
#include "app/shell/ActionEvent.h"
#include "app/shell/ApplicationManager.h"
#include "app/config/MainConfig.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/menu/PlanInteractifManagerBase.h"
#include "app/shell/UrlMonitor.h"
#include "AppTestSupport.h"
#include "FakeCommandAnswers.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/model/User.h"
#include "TempStorage.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/PersistorBase.h"

#include <QWidget>

// The functionality step of the start-up chain in the application object,
// against the fake server and the real file store: the tree is fetched after
// the login, kept, replayed offline, and the chain goes on to the plugins.
class tst_FunctionalitiesStep : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Fresh storage for each test, so nothing kept by one can serve as the offline tree of
        // another.
        m_storage = std::make_unique<TempStorage>();
        DebugLogger::reset();
        RequestManager::resetInstance();
        ServerConfig::resetRunState();
        UrlMonitor::setPollInterval(50);
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->listen());
        FakeCommandAnswers::install(*m_server);
        // Kept as text because a later run still connects to this address after the server object
        // is gone.
        m_url = m_server->applicationUrl().toString();
    }

    void cleanup()
    {
        // The log is printed before stopRun and the resets, while the state of the failed test is
        // still there.
        if (QTest::currentTestFailed()) {
            for (const auto& m : DebugLogger::cacheLog())
                qInfo() << m.message();
        }
        // The application goes first, then the server it talks to, and the storage last.
        stopRun();
        m_server.reset();
        UrlMonitor::resetIntervals();
        m_storage.reset();
    }

    void theTreeLeadsToThePluginsAndServesTheNextOfflineRun()
    {
        startRun();
        dispatch(MobileConstants::GET_FUNCTIONALITIES);
        QTRY_VERIFY(m_actions.contains(MobileConstants::LOAD_PLUGINS));
        QCOMPARE(m_server->commands("Plugin").size(), 1);
        QCOMPARE(m_server->commands("Plugin").first().value("PLUGIN_ACTION"), QString("GetFunctions"));
        QCOMPARE(loggedCount("Récupération des fonctionnalités Orvik..."), 1);
        // The key is noted now because the second run must arrive at the same one to find the
        // stored tree.
        const QString key = m_app->planInteractifManager->persistorID();
        QVERIFY(key.startsWith("demo_"));
        // The write lands asynchronously: read again until it is there.
        const auto kept = std::make_shared<QString>();
        // getFile answers through a callback that may run after this lambda has returned, so the
        // callback shares ownership of the string. QTRY_VERIFY calls the lambda again until a read
        // has delivered the content.
        const auto readKept = [this, &key, kept] {
            m_app->filePersistor()->getFile(key, [kept](const QString&, const QString& data) { *kept = data; });
            return kept->contains("MultimediaBrowser");
        };
        QTRY_VERIFY(readKept());

        // A new run without the server: the tree comes from the store.
        stopRun();
        // With the server gone before the second start, the tree can come from nowhere but the
        // store.
        m_server.reset();
        startRun();
        QVERIFY(!RequestManager::IS_ONLINE);
        dispatch(MobileConstants::GET_FUNCTIONALITIES);
        QTRY_VERIFY(m_actions.contains(MobileConstants::LOAD_PLUGINS));
        QCOMPARE(m_app->planInteractifManager->persistorID(), key);
        QVERIFY(visibleErrors().isEmpty());
    }

    void anUnusableTreeIsShownAndLeavesTheBusyState()
    {
        startRun();
        // Replaces the plugin answer after the run has started, so the chain up to the login is
        // unaffected.
        m_server->setAnswer("Plugin", R"(<FUNCTIONS><status code="1"/></FUNCTIONS>)");
        dispatch(MobileConstants::GET_FUNCTIONALITIES);
        QTRY_COMPARE(visibleErrors(), QStringList{"Erreur lors de la récupération du fonctionnel Orvik"});
        QTRY_VERIFY(!m_app->isLoading());
        // Checked after the busy state has ended, when the chain has had its chance to go on.
        QVERIFY(!m_actions.contains(MobileConstants::LOAD_PLUGINS));
    }

    void offlineWithNothingKeptTheAlertNamesTheKeyAndTheBusyStateEnds()
    {
        startRun();
        // The server is still listening; the flag alone makes the step look in the store, which is
        // empty in this test.
        RequestManager::IS_ONLINE = false;
        dispatch(MobileConstants::GET_FUNCTIONALITIES);
        const QString alert = "Impossible de récupérer " + PersistorBase::PREFIX_APPNAME + "_ORVIK_FUNC";
        QTRY_COMPARE(visibleErrors(), QStringList{alert});
        QVERIFY(!m_app->isLoading());
        QVERIFY(!m_actions.contains(MobileConstants::LOAD_PLUGINS));
    }

private:
    // Runs the chain to the login screen, then logs "demo" in as the login would.
    void startRun()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 760);
        m_app = std::make_unique<OrvikMobileGP>(m_window.get());
        m_app->initialize();
        m_app->applicationComplete();
        m_window->show();
        QTRY_VERIFY(m_app->userPersistor());
        // Without this, LOAD_PLUGINS from a first run would satisfy the wait of the second at
        // once.
        m_actions.clear();
        m_views.clear();
        m_app->navigator()->addEventListener(ActionEvent::EXECUTE_ACTION, [this](Event& e) {
            m_actions << static_cast<ActionEvent&>(e).actionId();
        }, 10);
        m_app->navigator()->addEventListener(NavigationEvent::GO_TO_VIEW, [this](Event& e) {
            m_views << static_cast<NavigationEvent&>(e).viewId();
        }, 10);
        ApplicationModel model;
        model.setUrl(m_url);
        model.setName(QStringLiteral("Démo"));
        ActionEvent connect(ActionEvent::EXECUTE_ACTION, MobileConstants::CONNECT_TO_WEB, QVariant::fromValue(model));
        m_app->navigator()->dispatchEvent(connect);
        QTRY_VERIFY(m_views.contains(MobileConstants::LOGIN_VIEW));
        FormatterFactory::getInstance()->setServerConfig(m_app->applicationManager->mainConfig()->serverConfig());
        // The user is set directly on the formatter, so no login request is needed.
        auto user = std::make_shared<User>("demo", "demo");
        user->setId("S355");
        FormatterFactory::getInstance()->setUser(user);
    }

    // Drops the application before its window, then closes the databases and resets the shared
    // singletons, so that the next startRun begins like a new process. Calling it twice is
    // harmless, as the pointers are then already null.
    void stopRun()
    {
        m_app.reset();
        m_window.reset();
        RequestManager::resetInstance();
        TempStorage::closeDatabases();
        ServerConfig::resetRunState();
        FormatterFactory::reset();
    }

    void dispatch(const QString& action)
    {
        ActionEvent e(ActionEvent::EXECUTE_ACTION, action);
        m_app->navigator()->dispatchEvent(e);
    }

    // Searches the whole widget tree below the window and skips hidden pop-ups, so an alert that
    // was closed does not count.
    QStringList visibleErrors() const
    {
        QStringList texts;
        for (BasicPopUp* popUp : m_window->findChildren<BasicPopUp*>())
            if (popUp->isVisible())
                texts << popUp->alertText();
        return texts;
    }

    std::unique_ptr<TempStorage> m_storage;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<OrvikMobileGP> m_app;
    QStringList m_actions;
    QStringList m_views;
    QString m_url;
};

QTEST_MAIN(tst_FunctionalitiesStep)
#include "tst_FunctionalitiesStep.moc"
