#include "OfflineClientRunTest.h"

#include "app/shell/MobileConstants.h"
#include "offline/OfflineDataManager.h"
#include "offline/OfflineSyncManager.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "storage/stores/POIPersistor.h"
#include "storage/stores/POIPersistorMaster.h"

#include "FakeOfflinePackage.h"
#include "FakeProxSearches.h"

#include <QSettings>

// The running client with the sample application, offline work enabled by
// its theme, while the server goes away and comes back: the user is asked to
// work offline, every store then reads the offline folder, and on the return
// the user is asked to send the edits when automatic sending is on.
class tst_OfflineNetworkRun : public OfflineClientRunTest {
    Q_OBJECT

    QList<SimpleConfirmPopUp*> offlineQuestions() const { return questions(OfflineSyncManager::TITLE); }
    // Cuts the network and answers the offline question with OK.
    void loseTheNetworkAndWorkOffline()
    {
        m_port = m_server->port();
        m_server->close();
        QVERIFY(MapClientRun::waitFor([this] { return !RequestManager::IS_ONLINE && offlineQuestions().size() == 1; }));
        QCOMPARE(offlineQuestions().first()->textContent(), OfflineSyncManager::SWITCH_TO_OFFLINE);
        offlineQuestions().first()->leftButton()->click();
        QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::OFFLINE);
    }
    void bringTheNetworkBack()
    {
        QVERIFY(m_server->listen(m_port));
        QVERIFY(MapClientRun::waitFor([] { return RequestManager::IS_ONLINE; }));
    }
    // The folder of every store that has its database open, by "database||table".
    static QMap<QString, QString> storeFolders()
    {
        QMap<QString, QString> folders;
        const auto& stores = PersistorBase::allPersistorInstance();
        for (auto store = stores.cbegin(); store != stores.cend(); ++store)
            if (store.value() && store.value()->sqlConnection() && store.value()->sqlConnection()->connected())
                folders.insert(store.key(), folderOf(store.value()));
        return folders;
    }
    POIPersistor* schoolStore() const
    {
        for (const QPointer<POIPersistor>& store : m_run->app->poiPersistorMaster->getPOIList())
            if (store && store->searchName() == FakeProxSearches::SCHOOLS)
                return store;
        return nullptr;
    }

private slots:
    void init()
    {
        QSettings().remove(OfflineSyncManager::AUTO_SYNC_KEY);
        setUpOfflineRun();
        // The sample package, as a download leaves it.
        QString error;
        QVERIFY2(FakeOfflinePackage::writeDatabases(OfflineDataManager::offlineDataRepository(), &error),
                 qPrintable(error));
    }
    void cleanup()
    {
        tearDownOfflineRun();
        QSettings().remove(OfflineSyncManager::AUTO_SYNC_KEY);
    }

    void lossSwitchesEveryStoreToTheOfflineFolder()
    {
        QVERIFY(MapClientRun::waitFor([this] { return schoolStore() && schoolStore()->keysLoaded(); }));
        const QString online = modeFolder(ConnectionPool::ONLINE);
        const QString offline = modeFolder(ConnectionPool::OFFLINE);
        const QMap<QString, QString> before = storeFolders();
        QVERIFY(!before.isEmpty());
        QCOMPARE(folderOf(schoolStore()), online);
        // The schools of the view were kept while online; the package holds them all.
        QVERIFY(schoolStore()->keysInDB().size() < FakeProxSearches::schools(FakeProxSearches::SCHOOLS).size());

        loseTheNetworkAndWorkOffline();
        QVERIFY(MapClientRun::waitFor([this] { return idle(); }, 15000));
        QVERIFY(offlineQuestions().isEmpty());
        const QMap<QString, QString> folders = storeFolders();
        QVERIFY(!folders.isEmpty());
        for (auto store = folders.cbegin(); store != folders.cend(); ++store) {
            const QString database = store.key().section(QStringLiteral("||"), 0, 0);
            // The application list and the user's own queues stay where they are.
            const bool stays = database == ConnectionPool::APPLICATION_DB
                               || database == ConnectionPool::MODIFGEOM_EDITION_DB
                               || database == ConnectionPool::MULTIMEDIA_DB;
            const QString expected = stays ? before.value(store.key(), store.value()) : offline;
            QVERIFY2(store.value() == expected, qPrintable(store.key() + " in " + store.value()));
        }
        // The school store reloaded its keys from the package.
        QVERIFY(MapClientRun::waitFor([this] {
            return schoolStore()->keysInDB().size() == FakeProxSearches::schools(FakeProxSearches::SCHOOLS).size();
        }));

        // A second loss while offline asks nothing.
        bringTheNetworkBack();
        m_server->close();
        QVERIFY(MapClientRun::waitFor([] { return !RequestManager::IS_ONLINE; }));
        QTest::qWait(200);
        QVERIFY(offlineQuestions().isEmpty());
    }

    void returnAsksToSendOnlyWithAutomaticSending_data()
    {
        QTest::addColumn<QVariant>("autoSync");
        QTest::addColumn<bool>("asked");
        QTest::newRow("on") << QVariant(true) << true;
        QTest::newRow("off") << QVariant(false) << false;
        QTest::newRow("never set") << QVariant() << false;
    }
    void returnAsksToSendOnlyWithAutomaticSending()
    {
        QFETCH(QVariant, autoSync);
        QFETCH(bool, asked);
        if (autoSync.isValid())
            QSettings().setValue(OfflineSyncManager::AUTO_SYNC_KEY, autoSync);
        loseTheNetworkAndWorkOffline();
        QVERIFY(MapClientRun::waitFor([this] { return idle(); }, 15000));

        bringTheNetworkBack();
        if (asked) {
            QVERIFY(MapClientRun::waitFor([this] { return offlineQuestions().size() == 1; }));
            QCOMPARE(offlineQuestions().first()->textContent(), OfflineSyncManager::SYNC_ALL);
            offlineQuestions().first()->leftButton()->click();
            QVERIFY(MapClientRun::waitFor(
                [this] { return m_run->views.contains(MobileConstants::OFFLINE_SYNC_VIEW); }));
        } else {
            QTest::qWait(300);
            QVERIFY(offlineQuestions().isEmpty());
            QVERIFY(!m_run->views.contains(MobileConstants::OFFLINE_SYNC_VIEW));
        }
        // The return never switches back to online work.
        QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::OFFLINE);
    }

    void requestHeldForTheNetworkFreesTheScreensAndLeavesOnReturn()
    {
        RequestManager* queue = RequestManager::getInstance();
        // The server is slow to answer, then goes away mid-exchange.
        m_server->failCommand(QStringLiteral("GetServices"), FakeFault::delay(60000));
        const int sent = int(m_server->commands(QStringLiteral("GetServices")).size());
        bool answered = false;
        queue->sendRequest(FormatterFactory::getInstance()->createGetServices(),
                           [&answered](const XmlAnswer&, const QVariantList&) { answered = true; });
        QVERIFY(MapClientRun::waitFor(
            [this, sent] { return m_server->commands(QStringLiteral("GetServices")).size() == sent + 1; }));
        QVERIFY(m_run->app->isLoading());

        loseTheNetworkAndWorkOffline();
        QVERIFY(MapClientRun::waitFor([this] { return idle(); }, 15000));
        // Still free once the queue has tried again while offline.
        QTest::qWait(RequestManager::TRANSPORT_RESEND_DELAY_MS + 500);
        QVERIFY(idle());
        QVERIFY(queue->requestsLeft() >= 1);
        QVERIFY(!answered);

        m_server->clearFaults();
        bringTheNetworkBack();
        QVERIFY(MapClientRun::waitFor([&answered] { return answered; }, 15000));
        QCOMPARE(m_server->commands(QStringLiteral("GetServices")).size(), sent + 2);
        QVERIFY(MapClientRun::waitFor([queue] { return queue->requestsLeft() == 0; }));
    }

private:
    quint16 m_port = 0;
};

QTEST_MAIN(tst_OfflineNetworkRun)
#include "tst_OfflineNetworkRun.moc"
