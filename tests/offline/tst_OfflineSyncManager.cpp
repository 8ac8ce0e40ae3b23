/*
 * Exercises the questions OfflineSyncManager asks at login and on network changes, through the
 * pop-ups a user would see. A test prepares the theme, the prefix, the work mode or the network
 * flag as needed, sends a login or network event and clicks an answer; the results are read from
 * the open pop-ups, the work mode and the recorded screen requests. Those requests are all
 * stopped, so no screen opens. Switching the mode goes on after the click, so tests that accept
 * offline work wait for its end before they go on or finish.
 */
#include "../app/Screenshots.h"
#include "../app/ShellTestSupport.h"

#include "app/login/LoginManagerBase.h"
#include "app/shell/MobileConstants.h"
#include "offline/OfflineInstaller.h"
#include "offline/OfflineSyncManager.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/events/EventBroker.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "protocol/events/SyncManagerEvent.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"

#include <QSettings>

class TestOfflineSyncManager : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        shell.setUp();
        OfflineInstaller::install(*shell.app);
        views.clear();
        shell.app->navigator()->addEventListener(NavigationEvent::GO_TO_VIEW, [this](Event& e) {
            const auto& go = static_cast<NavigationEvent&>(e);
            // A request with data is noted as "view:data", so the start of the map reads
            // "MAP_VIEW:init", while one without data is just "OFFLINE_SYNC_VIEW".
            views << go.viewId() + (go.data().isValid() ? ":" + go.data().toString() : QString());
            e.stopImmediatePropagation();
        }, 10);
    }
    void cleanup()
    {
        ConnectionPool::getInstance()->reset();
        PersistorBase::resetSharedValues();
        shell.tearDown();
    }

    void firstLoginWithoutNetworkWaitsForTheAnswer_data();
    void firstLoginWithoutNetworkWaitsForTheAnswer();
    void laterLoginsAndOnlineLoginsAreNotHeld();
    void networkChangesAskOnlyWhereOfflineWorkIsOffered_data();
    void networkChangesAskOnlyWhereOfflineWorkIsOffered();
    void sendingQuestionOpensThePendingEditsWithoutSending();
    void networkQuestionDuringTheFirstLoginQuestionLeavesTheStartUpHeld_data();
    void networkQuestionDuringTheFirstLoginQuestionLeavesTheStartUpHeld();
    void networkLossQuestionClosesWhenTheNetworkIsBack();

private:
    OfflineSyncManager* manager() const { return shell.app->offlineSyncManager; }
    // Lists the pop-ups a user could still answer: a closed one may remain a child of the window
    // for a while, so being found is not enough. The order is that of the window's children, which
    // the tests use to tell an older question from a newer one.
    QList<SimpleConfirmPopUp*> questions() const
    {
        QList<SimpleConfirmPopUp*> open;
        for (SimpleConfirmPopUp* popUp : shell.window->findChildren<SimpleConfirmPopUp*>())
            if (popUp->isVisible() && !popUp->isClosed())
                open << popUp;
        return open;
    }
    // Sends only the event that ends a login, without a real login, so the network flag must be
    // set beforehand.
    void finishLogin()
    {
        Event finished(LoginManagerBase::LOGIN_FINISHED);
        shell.app->loginManager->dispatchEvent(finished);
    }
    // Announces the change without touching RequestManager::IS_ONLINE; a test that needs the flag
    // as well sets it itself.
    void networkChange(bool available)
    {
        SyncManagerEvent change(SyncManagerEvent::ON_NETWORK_CHANGE, available);
        EventBroker::broadcast(change);
    }
    // A prefix that is not empty stands for a chosen application; without one, a network loss
    // raises no question. A test of that case must clear it after this call, which would otherwise
    // fill it again.
    void offerOfflineWork(bool offered)
    {
        QVERIFY(shell.loadTheme(offered ? "<CAPABILITIES offline=\"true\"/>" : "<CAPABILITIES offline=\"false\"/>"));
        PersistorBase::PREFIX_APPNAME = QStringLiteral("0123456789abcdef0123456789abcdef");
    }

    ShellFixture shell;
    QStringList views;
};

void TestOfflineSyncManager::firstLoginWithoutNetworkWaitsForTheAnswer_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("offered");
    QTest::newRow("OK, offline work offered") << true << true;
    // The first login asks even where the theme does not offer offline work, unlike a network
    // change.
    QTest::newRow("OK, offline work not offered") << true << false;
    QTest::newRow("Annuler") << false << true;
}

// Either answer releases the start-up and opens the map once; only OK also changes the mode.
void TestOfflineSyncManager::firstLoginWithoutNetworkWaitsForTheAnswer()
{
    QFETCH(bool, ok);
    QFETCH(bool, offered);
    offerOfflineWork(offered);
    RequestManager::IS_ONLINE = false;
    finishLogin();
    // The map waits for the answer.
    QVERIFY(views.isEmpty());
    QVERIFY(manager()->holdsStartUp());
    const auto asked = questions();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first()->alertTitle(), QStringLiteral("Travail hors-ligne"));
    QCOMPARE(asked.first()->textContent(),
             QStringLiteral("Accès à Internet non disponible. Voulez-vous utiliser les données téléchargées pour le "
                            "travail hors-ligne?"));
    (ok ? asked.first()->leftButton() : asked.first()->rightButton())->click();
    QCOMPARE(views, QStringList{"MAP_VIEW:init"});
    QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ok ? ConnectionPool::OFFLINE : ConnectionPool::ONLINE);
    QVERIFY(!manager()->holdsStartUp());
    // With OK the pool may still be switching here; waiting keeps cleanup() from resetting it
    // halfway.
    QTRY_VERIFY(!ConnectionPool::getInstance()->isSwitching());
}

void TestOfflineSyncManager::laterLoginsAndOnlineLoginsAreNotHeld()
{
    RequestManager::IS_ONLINE = true;
    finishLogin();
    QCOMPARE(views, QStringList{"MAP_VIEW:init"});
    QVERIFY(questions().isEmpty());
    // From here on a login no longer counts as the first, so the missing network must not raise
    // the question again.
    shell.app->setLoggedOnce();
    RequestManager::IS_ONLINE = false;
    views.clear();
    finishLogin();
    QVERIFY(questions().isEmpty());
    QCOMPARE(views.size(), 0); // a later login asks for the functionalities, not for a screen
}

// A null question means that no pop-up may appear. Taken together, the rows say that a loss asks
// only in "db" mode with offline work offered and an application chosen, and that a return asks
// only in offline mode with automatic sending on.
void TestOfflineSyncManager::networkChangesAskOnlyWhereOfflineWorkIsOffered_data()
{
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("applicationChosen");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("autoSync");
    QTest::addColumn<QString>("question");
    const QString offline = OfflineSyncManager::SWITCH_TO_OFFLINE;
    const QString sync = OfflineSyncManager::SYNC_ALL;
    QTest::newRow("lost in db mode") << true << true << "db" << false << false << offline;
    QTest::newRow("lost in offline mode") << true << true << "offline" << false << false << QString();
    QTest::newRow("lost, not offered") << false << true << "db" << false << false << QString();
    QTest::newRow("lost, no application") << true << false << "db" << false << false << QString();
    QTest::newRow("back offline, auto sync") << true << true << "offline" << true << true << sync;
    QTest::newRow("back offline, no auto sync") << true << true << "offline" << true << false << QString();
    QTest::newRow("back in db mode, auto sync") << true << true << "db" << true << true << QString();
}

void TestOfflineSyncManager::networkChangesAskOnlyWhereOfflineWorkIsOffered()
{
    QFETCH(bool, offered);
    QFETCH(bool, applicationChosen);
    QFETCH(QString, mode);
    QFETCH(bool, available);
    QFETCH(bool, autoSync);
    QFETCH(QString, question);
    offerOfflineWork(offered);
    if (!applicationChosen)
        PersistorBase::PREFIX_APPNAME = QString();
    // Set directly, not through a switch, so there is nothing to wait for before the network
    // event.
    ConnectionPool::CONNECTION_POOL_TYPE = mode;
    QSettings().setValue(OfflineSyncManager::AUTO_SYNC_KEY, autoSync);
    networkChange(available);
    const auto asked = questions();
    if (question.isNull()) {
        QVERIFY(asked.isEmpty());
        return;
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first()->textContent(), question);
    // A question on a network change never starts the map.
    asked.first()->rightButton()->click();
    QVERIFY(views.isEmpty());
    QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, mode);
}

void TestOfflineSyncManager::sendingQuestionOpensThePendingEditsWithoutSending()
{
    offerOfflineWork(true);
    // The network lost in "db" mode: OK switches to offline work.
    networkChange(false);
    questions().first()->leftButton()->click();
    QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::OFFLINE);
    QTRY_VERIFY(!ConnectionPool::getInstance()->isSwitching());
    QVERIFY(views.isEmpty());

    QSettings().setValue(OfflineSyncManager::AUTO_SYNC_KEY, true);
    // Taken after the switch has settled: the count must be the same after OK, which shows that
    // accepting opens the pending edits and sends nothing itself.
    const int commands = shell.server->requestCount();
    networkChange(true);
    QCOMPARE(questions().size(), 1);
    questions().first()->leftButton()->click();
    QCOMPARE(views, QStringList{"OFFLINE_SYNC_VIEW"});
    QCOMPARE(shell.server->requestCount(), commands);
}

void TestOfflineSyncManager::networkQuestionDuringTheFirstLoginQuestionLeavesTheStartUpHeld_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Annuler") << false;
}

void TestOfflineSyncManager::networkQuestionDuringTheFirstLoginQuestionLeavesTheStartUpHeld()
{
    QFETCH(bool, ok);
    offerOfflineWork(true);
    RequestManager::IS_ONLINE = false;
    finishLogin();
    QCOMPARE(questions().size(), 1);
    // Kept as a pointer because the list changes when the second question opens and again when it
    // is answered.
    SimpleConfirmPopUp* first = questions().first();
    // The network flickers while the first question is open: a second one.
    networkChange(false);
    QCOMPARE(questions().size(), 2);
    SimpleConfirmPopUp* second = questions().last();
    QVERIFY(second != first);
    (ok ? second->leftButton() : second->rightButton())->click();
    QVERIFY(views.isEmpty());
    QVERIFY(manager()->holdsStartUp());
    QTRY_VERIFY(!ConnectionPool::getInstance()->isSwitching());
    // Only the answer to the first question starts the map, once.
    QCOMPARE(questions(), QList<SimpleConfirmPopUp*>{first});
    // Even a refusal starts the map, since the start-up waits for an answer, whichever it is.
    first->rightButton()->click();
    QCOMPARE(views, QStringList{"MAP_VIEW:init"});
    QVERIFY(!manager()->holdsStartUp());
}

void TestOfflineSyncManager::networkLossQuestionClosesWhenTheNetworkIsBack()
{
    offerOfflineWork(true);
    networkChange(false);
    QCOMPARE(questions().size(), 1);
    QCOMPARE(questions().first()->textContent(), OfflineSyncManager::SWITCH_TO_OFFLINE);
    writeScreenshot(shell.window.get(), QStringLiteral("offline_question_network_lost"));
    // The return of the network closes the loss question without a click.
    networkChange(true);
    QVERIFY(questions().isEmpty());
    // Closed as unanswered: still online work, no screen opened.
    QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::ONLINE);
    QVERIFY(views.isEmpty());
    writeScreenshot(shell.window.get(), QStringLiteral("offline_question_network_back"));

    // The question of the first login stays: the start-up waits for its answer.
    RequestManager::IS_ONLINE = false;
    finishLogin();
    QCOMPARE(questions().size(), 1);
    // The same event that closed the loss question must leave this one open, because the map
    // starts only from its answer.
    networkChange(true);
    QCOMPARE(questions().size(), 1);
    QVERIFY(manager()->holdsStartUp());
}

QTEST_MAIN(TestOfflineSyncManager)
#include "tst_OfflineSyncManager.moc"
