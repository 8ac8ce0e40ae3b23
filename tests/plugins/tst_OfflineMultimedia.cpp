/*
 * Checks what a sending run leaves in the local stores and on the fake server when the pending
 * items are photos. Before each test, init() starts the application against the fake server and
 * loads both multimedia plugins, because the photo store depends on them. A test queues a photo,
 * with an edit row of the same hash for a database image, waits until both are written, and hands
 * the pending list to run(). The outcome is then read from the requests the server recorded, the
 * rows still pending, and the alerts and reload count.
 */
#include "plugins/multimedia/MultimediaPersistor.h"
#include "plugins/PluginsInstaller.h"

#include "app/plugins/PluginEvent.h"
#include "app/plugins/PluginManager.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "offline/IOfflineMultimedia.h"
#include "offline/OfflineInstaller.h"
#include "offline/OfflineSyncManager.h"
#include "offline/OfflineSyncSender.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/events/EventBroker.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/QueuedPersistor.h"

#include "../app/ShellTestSupport.h"
#include "../app/TempStorage.h"
#include "../layers/TestSession.h"
#include "../offline/SendRunSupport.h"
#include "FakeCommandAnswers.h"
#include "FakeMultimediaPlugin.h"

#include <QtTest>

namespace {
// The length is given explicitly and must follow the text: 4 marker bytes, 7 for " photo " with
// its spaces, and 2 closing bytes make 13.
const QByteArray JPEG("\xFF\xD8\xFF\xE0 photo \xFF\xD9", 13);
const QString GUID = QStringLiteral("0123456789abcdef0123456789abcdef");
// Photo and edit row both carry this value, which is how a test pairs them. GUID has to stay
// defined above it, as it is read while this constant is built.
const QString RECORD_HASH = QStringLiteral("ID_ADDITION_PREFIX_MULTIMEDIA_DB_") + GUID;
}

// Pending photos sent through the plugins' multimedia side: uploads to the
// server's script, then for database images their registration and record.
class tst_OfflineMultimedia : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void photoOfAKnownObjectIsUploadedAndLeavesTheStore();
    void databaseImageIsRegisteredAndItsRecordSent();
    void refusedRegistrationStopsAndKeepsThePhoto();
    void rerunAfterARefusalRepeatsNoStepTheServerApplied_data();
    void rerunAfterARefusalRepeatsNoStepTheServerApplied();

private:
    OfflineSyncManager* manager() const { return m_fixture.app->offlineSyncManager; }
    MultimediaPersistor* photos() const { return m_fixture.app->multimediaPersistor; }
    ModifGeomEditionPersistor* edits() const { return m_edits->getModifGeomEditionPersistor(); }
    // Reads the store anew on each call, so a test can compare the rows before and after a run.
    // The load answers through a callback, hence the flag and the wait.
    QList<ModifGeomEditionPtr> pendingPhotos()
    {
        QList<ModifGeomEditionPtr> items;
        bool loaded = false;
        manager()->multimedia()->loadItems([&](const QList<ModifGeomEditionPtr>& all) {
            items = all;
            loaded = true;
        });
        // QTRY_VERIFY contains a bare return, which would not compile in a function that returns a
        // list, so it sits in a lambda called on the spot. On a timeout the failure is recorded
        // and the caller gets an empty list.
        [&] { QTRY_VERIFY(loaded); }();
        return items;
    }
    QList<ModifGeomEditionPtr> pendingEdits()
    {
        QList<ModifGeomEditionPtr> rows;
        bool loaded = false;
        edits()->loadMGEs([&](const QList<ModifGeomEditionPtr>& all) {
            rows = all;
            loaded = true;
        });
        [&] { QTRY_VERIFY(loaded); }();
        return rows;
    }
    // Queues one photo and returns when the store has no unwritten object left, so that a
    // following pendingPhotos() finds it. A timeout marks the test as failed but returns only from
    // this helper, not from the test that called it.
    void addPhoto(const QString& mkey, const QString& hash)
    {
        MultimediaPersitorEntity entity(mkey, JPEG);
        entity.hash = hash;
        photos()->addMPE(entity);
        QTRY_VERIFY(!photos()->hasUnwrittenObjects());
    }
    // A photo of the class's database and the pending record that goes with it.
    void addDatabasePhotoAndItsRecord()
    {
        const QString directory = FakeMultimediaPlugin::DB_LOCAL_PATH_ROOT + FakeMultimediaPlugin::DB_LOCAL_PATH;
        // The key is the folder followed by a reference and the database marker. The tests later
        // expect the upload under the folder alone and "CM1" as the refValue of the registration.
        addPhoto(directory + QStringLiteral("CM1MULTIMEDIA_DB_"), RECORD_HASH);
        auto record = std::make_shared<ModifGeomEdition>();
        record->setInfoName(FakeMultimediaPlugin::DB_META_SHEET);
        // The record has no identifier of its own yet. It carries the hash of the photo, and the
        // tests expect its Update to name the image that the registration created.
        record->setAlphaJ(RECORD_HASH);
        record->setUpdateFields(QStringLiteral("LEGENDE=Sortie"));
        edits()->addMGE({record});
        QTRY_VERIFY(!edits()->hasUnwrittenObjects());
    }
    bool run(const QList<ModifGeomEditionPtr>& items) { return runSending(*manager(), items, m_reloads); }
    QStringList alerts() const { return openAlerts(*m_fixture.window); }

    ShellFixture m_fixture;
    std::unique_ptr<ModifGeomPersistorManager> m_edits;
    int m_reloads = 0;
    // Kept from init() so that cleanup() can remove exactly this subscription, whose lambda holds
    // a pointer to the test object.
    ListenerId m_reloadId;
};

void tst_OfflineMultimedia::init()
{
    // Shortens the write queue of the persistors so the waits in the helpers end quickly. The
    // setting is static, so cleanup() has to reset it.
    QueuedPersistor::setIntervals(20, 20, 20);
    m_fixture.setUp();
    m_fixture.app->applicationComplete();
    QVERIFY(QTest::qWaitFor([this] { return m_fixture.app->userPersistor(); }, 5000));
    FakeCommandAnswers::install(*m_fixture.server);
    openTestSession(*m_fixture.server);
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    // The installers run before the plugins are loaded further down, so the parts they set up on
    // the application are there when the plugins start.
    InfoSheetInstaller::install(*m_fixture.app);
    OfflineInstaller::install(*m_fixture.app);
    PluginsInstaller::install(*m_fixture.app);
    m_edits = std::make_unique<ModifGeomPersistorManager>();
    // The application gets a plain pointer while m_edits keeps the ownership, so cleanup() must
    // clear this pointer before it destroys the manager.
    m_fixture.app->modifGeomPersistorManager = m_edits.get();
    m_reloads = 0;
    m_reloadId = EventBroker::subscribe(OfflineSyncManager::RELOAD_OFFLINE_SYNC, [this](Event&) { ++m_reloads; });

    // Both multimedia plugins, whose parameters make the multimedia store.
    PluginManager* host = m_fixture.app->pluginManager;
    bool finished = false;
    // Registered before loadPluginConfig() so that the event is seen even if loading ends inside
    // that call.
    host->addEventListener(PluginEvent::PRELOAD_FINISHED, [&](Event&) { finished = true; });
    host->setMustPreloadPluginNames(QStringList{QStringLiteral("MultimediaBrowser"), QStringLiteral("MultimediaBrowserDB")});
    pugi::xml_document config;
    config.load_string("<PLUGINS><plugin name=\"MultimediaBrowser\" path=\"\"/>"
                       "<plugin name=\"MultimediaBrowserDB\" path=\"\"/></PLUGINS>");
    host->loadPluginConfig(config.child("PLUGINS"));
    QVERIFY(QTest::qWaitFor([&] { return finished; }, 5000));
    QVERIFY(manager()->multimedia());
    QVERIFY(manager()->multimedia()->hasDatabasePlugin());
    // Both stores open asynchronously. Without these waits a test could queue its first photo or
    // edit before the store is ready.
    QTRY_VERIFY(photos() && photos()->isInit());
    QTRY_VERIFY(edits()->isInit());
}

// Undoes init() from the outside in: first the listener, then the application's pointer to the
// manager, then the manager itself, and the database files are closed only after the application
// is torn down.
void tst_OfflineMultimedia::cleanup()
{
    EventBroker::unsubscribe(OfflineSyncManager::RELOAD_OFFLINE_SYNC, m_reloadId);
    m_fixture.app->modifGeomPersistorManager = nullptr;
    m_edits.reset();
    m_fixture.tearDown();
    TempStorage::closeDatabases();
    QueuedPersistor::resetIntervals();
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
}

void tst_OfflineMultimedia::photoOfAKnownObjectIsUploadedAndLeavesTheStore()
{
    // The key is a plain folder path without the database marker, and the hash is empty, so this
    // photo needs the upload step only.
    addPhoto(QStringLiteral("/data/multimedia/Ecoles/12"), QString());
    const auto items = pendingPhotos();
    QCOMPARE(items.size(), 1);
    // Compares the content after its way through the store, which shows that bytes above 127 come
    // back unchanged.
    QCOMPARE(items.first()->bytes(), JPEG);
    QVERIFY(run(items));
    QCOMPARE(m_fixture.server->storedUploads(QStringLiteral("/data/multimedia/Ecoles/12")).size(), 1);
    QVERIFY(pendingPhotos().isEmpty());
    QVERIFY(!m_fixture.app->isLoading());
}

void tst_OfflineMultimedia::databaseImageIsRegisteredAndItsRecordSent()
{
    const QString directory = FakeMultimediaPlugin::DB_LOCAL_PATH_ROOT + FakeMultimediaPlugin::DB_LOCAL_PATH;
    addDatabasePhotoAndItsRecord();

    // Drops the requests made by the login and the plugin start, so that the counts below concern
    // the run alone.
    m_fixture.server->clearRequests();
    QVERIFY(run(pendingPhotos()));
    QCOMPARE(m_fixture.server->storedUploads(directory).size(), 1);
    const auto registered = m_fixture.server->commands("Plugin");
    // "Plugin" is the command word for several plugin actions, so the registration is searched by
    // its action and reference instead of by position.
    QVERIFY(std::any_of(registered.begin(), registered.end(), [](const FakeRequest& r) {
        return r.value("PLUGIN_ACTION") == "DBUpload" && r.value("refValue") == "CM1";
    }));
    // The record row goes to the record the registration made.
    const auto updates = m_fixture.server->commands("Update");
    QCOMPARE(updates.size(), 1);
    QCOMPARE(updates.first().value("IDFIELD"), QString::number(FakeMultimediaPlugin::FIRST_IMAGE_ID));
    QCOMPARE(updates.first().value("LEGENDE"), QStringLiteral("Sortie"));
    // Each retry reads the store again, which leaves the queued removal of the photo time to be
    // written.
    QTRY_VERIFY(pendingPhotos().isEmpty());
    QVERIFY(pendingEdits().isEmpty());
}

void tst_OfflineMultimedia::refusedRegistrationStopsAndKeepsThePhoto()
{
    // No configured entry of the database plugin has this folder.
    addPhoto(QStringLiteral("E:\\ailleurs\\CM1MULTIMEDIA_DB_"), RECORD_HASH);
    // The folder matches no entry, so the run has to report failure, show the upload error,
    // announce one reload, and leave the photo for a later attempt.
    QVERIFY(!run(pendingPhotos()));
    QVERIFY(alerts().contains(OfflineSyncSender::DB_UPLOAD_ERROR));
    QCOMPARE(m_reloads, 1);
    QCOMPARE(pendingPhotos().size(), 1);
    QVERIFY(!m_fixture.app->isLoading());
}

// Each row names the action to refuse once and the number of DBUpload requests expected over both
// runs. A refused registration counts as a request too, so that row expects 2, while a
// registration that went through must not be sent again, which gives 1.
void tst_OfflineMultimedia::rerunAfterARefusalRepeatsNoStepTheServerApplied_data()
{
    QTest::addColumn<QString>("refusedAction");
    QTest::addColumn<int>("registrations");
    // Refused after the upload: the next run registers the same file.
    QTest::newRow("registration refused") << QStringLiteral("DBUpload") << 2;
    // Refused after the registration: the next run completes the same record.
    QTest::newRow("record refused") << QStringLiteral("Update") << 1;
}

void tst_OfflineMultimedia::rerunAfterARefusalRepeatsNoStepTheServerApplied()
{
    QFETCH(QString, refusedAction);
    QFETCH(int, registrations);
    const QString directory = FakeMultimediaPlugin::DB_LOCAL_PATH_ROOT + FakeMultimediaPlugin::DB_LOCAL_PATH;
    addDatabasePhotoAndItsRecord();

    // The first request of that action is refused with a status, once.
    FakeServer& server = *m_fixture.server;
    // Handlers are set per command word. DBUpload is an action carried inside the Plugin command,
    // so refusing it means replacing the handler of "Plugin".
    const QString word = refusedAction == QLatin1String("Update") ? QStringLiteral("Update") : QStringLiteral("Plugin");
    const FakeServer::Handler normal = server.handler(word);
    // Shared because the handler stays with the server and keeps its own copy of the captures,
    // while the test still has to read the flag.
    auto refused = std::make_shared<bool>(false);
    server.setHandler(word, [normal, refused, refusedAction](const FakeRequest& request) {
        // Under the word "Update" the first half matches every request. Under "Plugin" only the
        // chosen action matches, so other plugin actions still get their normal answer.
        const bool target = request.commandWord == QLatin1String("Update")
                            || request.value("PLUGIN_ACTION") == refusedAction;
        if (target && !*refused) {
            *refused = true;
            // The HTTP status stays 200 and the refusal is in the body as a non-zero status code,
            // so the sender has to read the answer to notice it.
            return FakeResponse{200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<RESPONSE><status code=\"3\" desc=\"Refus\"/></RESPONSE>"};
        }
        // There may have been no handler for this word, in which case the wrapped one is empty and
        // must not be called.
        return normal ? normal(request) : FakeResponse{200, FakeServer::DEFAULT_ANSWER};
    });
    server.clearRequests();
    QVERIFY(!run(pendingPhotos()));
    QVERIFY(*refused);
    QCOMPARE(server.storedUploads(directory).size(), 1);
    QCOMPARE(pendingPhotos().size(), 1);

    // The next run, in a new session of the sender, goes on from where the first stopped.
    QVERIFY(run(pendingPhotos()));
    // The requests were cleared before the first run only, so a total of 1 after the second run
    // proves that the file was not uploaded again.
    QCOMPARE(server.storedUploads(directory).size(), 1);
    const auto plugin = server.commands("Plugin");
    const auto registered = std::count_if(plugin.begin(), plugin.end(), [](const FakeRequest& r) {
        return r.value("PLUGIN_ACTION") == "DBUpload";
    });
    QCOMPARE(int(registered), registrations);
    const auto updates = server.commands("Update");
    // The number of updates differs between the rows, as a refused one is recorded as well. Only
    // the last has to reach the registered image with the right caption.
    QVERIFY(!updates.isEmpty());
    QCOMPARE(updates.last().value("IDFIELD"), QString::number(FakeMultimediaPlugin::FIRST_IMAGE_ID));
    QCOMPARE(updates.last().value("LEGENDE"), QStringLiteral("Sortie"));
    QTRY_VERIFY(pendingPhotos().isEmpty());
    QVERIFY(pendingEdits().isEmpty());
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(tst_OfflineMultimedia)
#include "tst_OfflineMultimedia.moc"
