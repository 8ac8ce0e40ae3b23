/*
 * Sends stored edits through OfflineSyncSender to a fake server and checks the requests, the
 * alerts and what is left in the SQLite store. The usual path is to build edits with the helpers,
 * write and reload them with stored(), pass the rows to run(), then look at the server's commands
 * and at loadAll(). A row carries its progress in syncState, which lets a second run go on where
 * the first stopped instead of creating objects twice. Much of the work finishes on later turns of
 * the event loop, so init() shortens the timers and the tests wait for results.
 */
#include "../app/ShellTestSupport.h"
#include "../layers/TestSession.h"

#include "SendRunSupport.h"
#include "FakeCommandAnswers.h"
#include "FakeDataVersioning.h"

#include "offline/IOfflineMultimedia.h"
#include "offline/OfflineInstaller.h"
#include "offline/OfflineSyncManager.h"
#include "offline/OfflineSyncSender.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/events/EventBroker.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/PersistorBase.h"

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
const QString PARCELS = QStringLiteral("Parcelles");

// Writes all shape sections in a fixed order and fills only POLYGONES, with the identifiers -1, -2
// and so on for shapes that do not exist on the server yet. For a count of 2 the section holds
// NOSHAPE@-1@... and NOSHAPE@-2@..., both with the same three points; for 0 it stays empty.
QString polygons(int count)
{
    QString text = QStringLiteral("RECTANGLES:ELLIPSES:POLYGONES:");
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("NOSHAPE@-%1@651000,6861000 651010,6861000 651010,6861010 :").arg(i);
    return text + QStringLiteral("POINTS:LIGNES:TEXT:HTMLTEXT:");
}

// Leaves the layer name empty, which sets these edits apart from additions. The "deleted" field
// carries the sheet identifier and comes before alphaJ as IDFIELD: ("1", "2") is sent as 1, ("",
// "2") as 2.
ModifGeomEditionPtr attributeEdit(const QString& deleted, const QString& alphaJ, const QString& fields)
{
    auto e = std::make_shared<ModifGeomEdition>();
    e->setInfoName(PARCELS);
    e->setDeleted(deleted);
    e->setAlphaJ(alphaJ);
    e->setUpdateFields(fields);
    e->setDate(QDateTime::currentDateTime());
    return e;
}

// Whether fields is empty decides if the addition takes one request or two. No alphaJ is set,
// since the object gets its identifier from the server. The hash ties waiting photos to the
// addition.
ModifGeomEditionPtr geometryEdit(int added, const QString& deleted, const QString& fields,
                                 const QString& hash = QString())
{
    auto e = std::make_shared<ModifGeomEdition>();
    e->setLayerName(PARCELS);
    e->setAdded(polygons(added));
    e->setEdited(QStringLiteral(""));
    e->setDeleted(deleted);
    e->setBounds(QStringLiteral("650000@6860000@10000@6000"));
    e->setInfoName(PARCELS);
    e->setUpdateFields(fields);
    e->setAdditionHash(hash);
    e->setDate(QDateTime::currentDateTime());
    return e;
}

// The multimedia side without the plugins: uploads are kept (or refused on
// demand) and the store is a list.
class RecordingMultimedia : public IOfflineMultimedia {
public:
    QStringList uploads;
    QList<int> removed;
    int failUpload = -1; // index of the upload that fails
    bool hasStore() const override { return true; }
    // Answers with an empty list, because the tests put their photos straight into multimediaMGEs.
    void loadItems(ItemsHandler handler) override { handler({}); }
    // Notes the key at once but reports back on a later turn of the event loop, so the caller
    // meets an asynchronous store.
    void removeItem(int key, Done done) override
    {
        removed << key;
        if (done)
            QTimer::singleShot(0, [done] { done(); });
    }
    // Compares before the directory is added, so failUpload counts from 0 and -1 matches no
    // upload. Refused uploads are noted too: with failUpload = 1, two uploads leave two entries
    // although the second failed. The outcome arrives on a later turn.
    void upload(const QString& directory, const QByteArray&, int, int, UploadDone onSuccess,
                Done onFailure) override
    {
        const bool fails = int(uploads.size()) == failUpload;
        uploads << directory;
        QTimer::singleShot(0, [fails, onSuccess, onFailure] { fails ? onFailure() : onSuccess(nullptr); });
    }
    bool hasDatabasePlugin() const override { return false; }
    bool registerInDatabase(QObject*, const QString&, RequestCallback) override { return false; }
};

// The hash must equal the additionHash of an edit for the photo to go with it; the key is what
// removeItem() receives once the photo has been uploaded.
ModifGeomEditionPtr photo(int key, const QString& mkey, const QString& hash)
{
    auto e = std::make_shared<ModifGeomEdition>();
    e->setKey(key);
    e->setMkey(mkey);
    e->setMultimediaHash(hash);
    e->setBytes(QByteArray("\xFF\xD8 photo \xFF\xD9"));
    return e;
}
}

class TestOfflineSyncSender : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        shell.setUp();
        // The select tick, the write tick and the delay of the beginning flag, in milliseconds,
        // set before the stores are created. The values are shared by all stores, so cleanup()
        // puts them back.
        QueuedPersistor::setIntervals(20, 50, 20);
        FakeCommandAnswers::install(*shell.server);
        versioning = FakeDataVersioning::install(*shell.server, [](FakeServer::Handler h) { return h; });
        openTestSession(*shell.server);
        // A request that meets a server failure is sent again several times; short delays keep the
        // "server unreachable" case quick.
        RequestManager::getInstance()->setResendDelays(5, 5);
        OfflineInstaller::install(*shell.app);
        editStores = std::make_unique<ModifGeomPersistorManager>();
        // The application gets a plain pointer while editStores owns the object, so cleanup()
        // clears the pointer before it destroys the stores.
        shell.app->modifGeomPersistorManager = editStores.get();
        reloads = 0;
        reloadId = EventBroker::subscribe(OfflineSyncManager::RELOAD_OFFLINE_SYNC, [this](Event&) { ++reloads; });
        // The store gets ready in the background, and a test must not add edits before that.
        QTRY_VERIFY(store()->isInit());
    }
    void cleanup()
    {
        // The listener captures this test object and is registered anew by each init(); one left
        // behind would count every later reload twice.
        EventBroker::unsubscribe(OfflineSyncManager::RELOAD_OFFLINE_SYNC, reloadId);
        // The multimedia doubles are locals of the tests, so the manager must not carry their
        // address into the next one.
        manager()->setMultimedia(nullptr);
        shell.app->modifGeomPersistorManager = nullptr;
        editStores.reset();
        ConnectionPool::getInstance()->reset();
        PersistorBase::resetSharedValues();
        shell.tearDown();
        QueuedPersistor::resetIntervals();
    }

    void requestOfEachKindAndMode_data();
    void requestOfEachKindAndMode();
    void itemsGoOneByOneWithTheirCounter();
    void failureInTheMiddleStopsAndRerunNeverCreatesTwice_data();
    void failureInTheMiddleStopsAndRerunNeverCreatesTwice();
    void versionedRerunAddsTheAttributesToTheSameModification();
    void emptyRunOfflineRunAndSecondSend();
    void photosOfAnAdditionGoToItsObjectBeforeItsRowIsRemoved();
    void hostileSheetAnswerNeverBecomesADirectory_data();
    void hostileSheetAnswerNeverBecomesADirectory();
    void editWhoseRowCannotBeRemovedIsNeverSentAgain();
    void answerAfterAnExpiredSessionLandsOnItsRow_data();
    void answerAfterAnExpiredSessionLandsOnItsRow();
    void acceptedStateIsCommittedBeforeAnythingElse_data();
    void acceptedStateIsCommittedBeforeAnythingElse();
    void aSheetTheServerRefusesStaysPending();

private:
    OfflineSyncManager* manager() const { return shell.app->offlineSyncManager; }
    ModifGeomEditionPersistor* store() const
    {
        return shell.app->modifGeomPersistorManager->getModifGeomEditionPersistor();
    }
    // Direct mode is what the shell starts with, so false has nothing to load.
    void useVersioning(bool on)
    {
        if (on)
            QVERIFY(shell.loadTheme("<CAPABILITIES offlineDataVersioning=\"true\"/>"));
    }
    // Waits until the edits are written, then returns the whole store and not just the new rows.
    // Callers rely on this: with one row already stored, adding two gives three, and last() is the
    // newest.
    QList<ModifGeomEditionPtr> stored(const QList<ModifGeomEditionPtr>& edits)
    {
        store()->addMGE(edits);
        // QTRY_VERIFY contains a bare return, which does not compile in a function that returns a
        // value, so it sits in a lambda of its own.
        [&] { QTRY_VERIFY(!store()->hasUnwrittenObjects()); }();
        return loadAll();
    }
    QList<ModifGeomEditionPtr> loadAll()
    {
        QList<ModifGeomEditionPtr> out;
        bool answered = false;
        // The rows may arrive on a later turn of the event loop, so the result is only complete
        // after the wait below.
        store()->loadMGEs([&](const QList<ModifGeomEditionPtr>& all) {
            out = all;
            answered = true;
        });
        [&] { QTRY_VERIFY(answered); }();
        return out;
    }
    bool run(const QList<ModifGeomEditionPtr>& items) { return runSending(*manager(), items, reloads); }
    QStringList alerts() const { return openAlerts(*shell.window); }
    // Plugin requests share one command word, so their action is listed instead: a versioned
    // addition with attributes reads ValidateGeo, ValidateAlpha.
    QStringList commandWords() const
    {
        QStringList words;
        for (const FakeRequest& r : shell.server->commands())
            words << (r.commandWord == QLatin1String("Plugin") ? r.value("PLUGIN_ACTION") : r.commandWord);
        return words;
    }

    ShellFixture shell;
    std::unique_ptr<ModifGeomPersistorManager> editStores;
    std::shared_ptr<FakeDataVersioning> versioning;
    int reloads = 0;
    ListenerId reloadId;
};

void TestOfflineSyncSender::requestOfEachKindAndMode_data()
{
    QTest::addColumn<bool>("versioned");
    QTest::addColumn<ModifGeomEditionPtr>("edit");
    QTest::addColumn<QStringList>("words");
    // Pairs of the last request, "name=value" (present, with that value, maybe
    // empty); a name alone must be absent.
    QTest::addColumn<QStringList>("pairs");
    // CODE was emptied: it goes empty, as the online save sends it.
    const QString fields = QStringLiteral("NOM=Dupont__@@__CODE=__@@__REM=a=b");
    // The text __@@__ separates the fields: NOM with a value, CODE emptied, and REM, whose value
    // "a=b" itself contains an equals sign. Direct mode sends each field as a parameter of its
    // own.
    QTest::newRow("attribute edit, direct, by its sheet identifier")
        << false << attributeEdit("1", "2", fields) << QStringList{"Update"}
        << QStringList{"IDFIELD=1", "INFONAME=Parcelles", "NOM=Dupont", "REM=a=b", "CODE="};
    QTest::newRow("attribute edit, direct, by its object id")
        << false << attributeEdit("", "2", fields) << QStringList{"Update"} << QStringList{"IDFIELD=2"};
    QTest::newRow("attribute edit, direct, only an emptied field")
        << false << attributeEdit("1", "2", QStringLiteral("CODE=")) << QStringList{"Update"}
        << QStringList{"IDFIELD=1", "CODE="};
    // Versioned mode packs all fields into one value with ! between them, and its alphaJ parameter
    // takes the sheet identifier 12, not the object id 305.
    QTest::newRow("attribute edit, versioned")
        << true << attributeEdit("12", "305", fields) << QStringList{"ValidateInfo"}
        << QStringList{"updateFields=NOM=Dupont!CODE=!REM=a=b", "name=Parcelles", "alphaJ=12"};
    // Two polygons are created with one request; the attributes then go to 100, the identifier of
    // the first.
    QTest::newRow("addition with attributes, direct: named by the first added shape")
        << false << geometryEdit(2, "1_0", fields) << QStringList{"EditionTool", "Update"}
        << QStringList{"IDFIELD=100", "NOM=Dupont", "CODE="};
    QTest::newRow("addition with attributes, versioned")
        << true << geometryEdit(2, "1_0", fields) << QStringList{"ValidateGeo", "ValidateAlpha"}
        << QStringList{"modifId=500", "name=Parcelles", "updateFields=NOM=Dupont!CODE=!REM=a=b"};
    QTest::newRow("addition without attributes, versioned")
        << true << geometryEdit(1, "", "") << QStringList{"ValidateGeo"} << QStringList{"name=Parcelles"};
}

void TestOfflineSyncSender::requestOfEachKindAndMode()
{
    QFETCH(bool, versioned);
    QFETCH(ModifGeomEditionPtr, edit);
    QFETCH(QStringList, words);
    QFETCH(QStringList, pairs);
    useVersioning(versioned);
    shell.server->clearRequests();
    QVERIFY(run(stored({edit})));
    QCOMPARE(commandWords(), words);
    // Where an edit takes two requests, the pairs describe the second, which carries the
    // attributes.
    const FakeRequest last = shell.server->commands().last();
    for (const QString& pair : pairs) {
        if (!pair.contains('=')) {
            QVERIFY2(!last.hasKey(pair), qPrintable(pair));
        } else {
            QVERIFY2(last.hasKey(pair.section('=', 0, 0)), qPrintable(pair));
            // Only the first equals sign ends the name: "REM=a=b" asks for REM with the value
            // "a=b", and "CODE=" asks for CODE with an empty value.
            QCOMPARE(last.value(pair.section('=', 0, 0)), pair.section('=', 1));
        }
    }
    QVERIFY(loadAll().isEmpty());
    QVERIFY(!shell.app->isLoading());
    QCOMPARE(reloads, 0);
}

void TestOfflineSyncSender::itemsGoOneByOneWithTheirCounter()
{
    const auto rows = stored({attributeEdit("1", "1", "NOM=a"), attributeEdit("2", "2", "NOM=b"),
                              attributeEdit("3", "3", "NOM=c")});
    QStringList toasts;
    // The toast is read as each request reaches the server, so the counter belongs to the item
    // being sent. An attribute edit makes one request, hence three entries for three rows.
    connect(shell.server.get(), &FakeServer::requestReceived, this,
            [&] { toasts << VyAlert::lightPopUp()->alertText(); });
    shell.server->clearRequests();
    QVERIFY(run(rows));
    QCOMPARE(toasts, (QStringList{"Synchronisation ... 1 sur 3", "Synchronisation ... 2 sur 3",
                                  "Synchronisation ... 3 sur 3"}));
    QStringList ids;
    for (const FakeRequest& r : shell.server->commands("Update"))
        ids << r.value("IDFIELD");
    QCOMPARE(ids, (QStringList{"1", "2", "3"}));
    QVERIFY(loadAll().isEmpty());
}

void TestOfflineSyncSender::failureInTheMiddleStopsAndRerunNeverCreatesTwice_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("status other than 0") << "status" << "Une erreur s'est produite (code 7)";
    QTest::newRow("ERROR answer") << "error" << OfflineSyncSender::EXCHANGE_FAILED;
    QTest::newRow("server unreachable") << "http" << OfflineSyncSender::EXCHANGE_FAILED;
}

void TestOfflineSyncSender::failureInTheMiddleStopsAndRerunNeverCreatesTwice()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    // Three additions with attributes: the second one's attribute request fails.
    const auto rows = stored({geometryEdit(1, "", "NOM=a"), geometryEdit(1, "", "NOM=b"), geometryEdit(1, "", "NOM=c")});
    const FakeServer::Handler update = shell.server->handler("Update");
    // Shared with the handler by value, because the server keeps the handler after this function
    // has returned.
    auto updates = std::make_shared<int>(0);
    // A 500 answer is sent again up to MAX_RESENDS times, so every try of the second addition has
    // to fail: requests 2 to 2 + MAX_RESENDS. The other two faults are answers that end the run at
    // once, so request 2 alone fails.
    const int lastFailing = fault == "http" ? 2 + RequestManager::MAX_RESENDS : 2;
    shell.server->setHandler("Update", [update, updates, fault, lastFailing](const FakeRequest& r) {
        ++*updates;
        if (*updates < 2 || *updates > lastFailing)
            return update(r);
        if (fault == "status")
            return FakeResponse{200, "<?xml version=\"1.0\"?><RESULT><status code=\"7\"/></RESULT>"};
        if (fault == "error")
            return FakeResponse{200, "<?xml version=\"1.0\"?><ERROR code=\"12\">Refus</ERROR>"};
        return FakeResponse{500, "panne"};
    });
    shell.server->clearRequests();
    QVERIFY(!run(rows));
    QVERIFY(alerts().contains(message));
    QCOMPARE(reloads, 1);
    QVERIFY(!shell.app->isLoading());
    QVERIFY(!manager()->sender()->isRunning());
    auto left = loadAll();
    // The first addition went through and lost its row, the second stopped after its creation, and
    // the third was not tried.
    QCOMPARE(left.size(), 2);
    // The second object exists on the server: its row says so.
    QCOMPARE(left.first()->syncState(), int(ModifGeomEdition::FIRST_REQUEST_SENT));
    QCOMPARE(left.first()->alphaJ(), QStringLiteral("101"));
    QCOMPARE(left.last()->syncState(), int(ModifGeomEdition::NOT_SENT));

    QVERIFY(run(left));
    QVERIFY(loadAll().isEmpty());
    // Each object was created exactly once; its attributes went to it.
    QCOMPARE(shell.server->commands("EditionTool").size(), 3);
    QStringList ids;
    for (const FakeRequest& r : shell.server->commands("Update"))
        ids << r.value("IDFIELD");
    QCOMPARE(ids.last(), QStringLiteral("102"));
    // Failed tries are recorded as well, so 101 can appear several times; its exact count depends
    // on the fault.
    QCOMPARE(ids.count("101") >= 1, true);
}

void TestOfflineSyncSender::versionedRerunAddsTheAttributesToTheSameModification()
{
    useVersioning(true);
    const auto rows = stored({geometryEdit(1, "", "NOM=a"), geometryEdit(1, "", "NOM=b")});
    // The first addition is accepted as modification 500, then its attributes are refused with
    // code 9. The run stops there, so both rows are left and only the first has a modification id.
    versioning->failNext("ValidateAlpha", 9);
    QVERIFY(!run(rows));
    QVERIFY(alerts().contains("Une erreur s'est produite (code 9)"));
    const auto left = loadAll();
    QCOMPARE(left.size(), 2);
    QCOMPARE(left.first()->modificationId(), FakeDataVersioning::FIRST_MODIFICATION_ID);

    QVERIFY(run(left));
    QVERIFY(loadAll().isEmpty());
    // Counted over both runs: one ValidateGeo for each addition means that the second run did not
    // repeat the first one's geometry.
    QCOMPARE(versioning->calls("ValidateGeo").size(), 2);
    QStringList modifications;
    for (const FakeDataVersioning::Call& call : versioning->calls("ValidateAlpha"))
        modifications << call.modifId;
    // The second run puts the attributes of the first addition on the 500 kept in its row, and the
    // untouched addition gets 501.
    QCOMPARE(modifications, (QStringList{"500", "501"}));
}

void TestOfflineSyncSender::emptyRunOfflineRunAndSecondSend()
{
    bool completed = false;
    // An empty list still completes, and within the call itself, since no event loop runs before
    // the check below.
    manager()->sync({}, [&] { completed = true; });
    QVERIFY(completed);
    QVERIFY(!shell.app->isLoading());
    QVERIFY(!VyAlert::lightPopUp() || !VyAlert::lightPopUp()->alertText().startsWith("Synchronisation"));

    const auto rows = stored({attributeEdit("1", "1", "NOM=a"), attributeEdit("2", "2", "NOM=b")});
    shell.server->clearRequests();
    // The run must stop before any request leaves. The rows keep their state, so the same list can
    // be sent again further down.
    RequestManager::IS_ONLINE = false;
    QVERIFY(!run(rows));
    QVERIFY(alerts().contains(OfflineSyncSender::NO_NETWORK));
    QCOMPARE(reloads, 1);
    QVERIFY(shell.server->commands().isEmpty());
    QVERIFY(!shell.app->isLoading());

    // A second send while one runs is refused and leaves the first alone.
    RequestManager::IS_ONLINE = true;
    bool first = false;
    bool second = false;
    manager()->sync(rows, [&] { first = true; });
    // The first run has only started at this point, because its answers need the event loop, which
    // runs again in the wait below.
    manager()->sync(rows, [&] { second = true; });
    QVERIFY(alerts().contains(OfflineSyncSender::ALREADY_RUNNING));
    QTRY_VERIFY(first);
    // Leaves time for a completion that must not come. Two Update commands for two rows then show
    // that nothing was sent twice.
    QTest::qWait(50);
    QVERIFY(!second);
    QCOMPARE(shell.server->commands("Update").size(), 2);
}

void TestOfflineSyncSender::photosOfAnAdditionGoToItsObjectBeforeItsRowIsRemoved()
{
    RecordingMultimedia media;
    // The second upload fails, so photo 1 goes and photo 2 waits. Photo 3 has no hash, belongs to
    // no addition and is left alone by both runs.
    media.failUpload = 1;
    manager()->setMultimedia(&media);
    // The upload directory joins the photo's mkey, the layer name and the sheet value:
    // "/data/photos/" with PARCELLE and 88 gives "/data/photos/PARCELLE/88".
    shell.server->setHandler("GetInfo", [](const FakeRequest&) {
        return FakeResponse{200, "<?xml version=\"1.0\"?><INFOS><COUCHE><NAME>PARCELLE</NAME></COUCHE><INFO>"
                                 "<VALEUR_INFO><COL_VALEUR><VAL>88</VAL></COL_VALEUR></VALEUR_INFO></INFO></INFOS>"};
    });
    const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef");
    manager()->multimediaMGEs = {photo(1, "/data/photos/", hash), photo(2, "/data/photos/", hash),
                                 photo(3, "/data/other/", QString())};
    const auto rows = stored({geometryEdit(1, "", "NOM=a", hash)});
    QVERIFY(!run(rows));
    QCOMPARE(media.uploads, (QStringList{"/data/photos/PARCELLE/88", "/data/photos/PARCELLE/88"}));
    QCOMPARE(media.removed, QList<int>{1});
    // The addition stays until its last photo went, marked as accepted.
    auto left = loadAll();
    QCOMPARE(left.size(), 1);
    // The server has accepted the addition itself, so this state keeps the next run from creating
    // it again while the row still waits for its photo.
    QCOMPARE(left.first()->syncState(), int(ModifGeomEdition::REQUESTS_SENT));
    QCOMPARE(manager()->sender()->waitingMultimedia().size(), 1);

    // The next run sends the remaining photo, then removes the addition, then its own items.
    media.failUpload = -1;
    // The list also contains the addition that is still stored, so the new edit has to be taken
    // with last().
    const auto other = stored({attributeEdit("6", "6", "NOM=z")});
    shell.server->clearRequests();
    QVERIFY(run({left.first(), other.last()}));
    QCOMPARE(media.uploads.size(), 3);
    QCOMPARE(media.removed, (QList<int>{1, 2}));
    QCOMPARE(shell.server->commands("EditionTool").size(), 0);
    // The directory found by the first run is kept for the waiting photo, so the sheet is not
    // asked for again.
    QCOMPARE(shell.server->commands("GetInfo").size(), 0);
    QCOMPARE(shell.server->commands("Update").size(), 1);
    QVERIFY(loadAll().isEmpty());
}

void TestOfflineSyncSender::hostileSheetAnswerNeverBecomesADirectory_data()
{
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("id");
    QTest::newRow("parent folder") << "PARCELLE" << "..";
    QTest::newRow("slash") << "a/b" << "88";
    QTest::newRow("backslash") << "PARCELLE" << "8\\8";
    QTest::newRow("control character") << "PAR\nCELLE" << "88";
}

// The layer name and the sheet value become folder names, so each has to be one plain name. An
// answer that breaks this rule stops the run before the first upload, raises an alert and leaves
// the addition in the store.
void TestOfflineSyncSender::hostileSheetAnswerNeverBecomesADirectory()
{
    QFETCH(QString, layer);
    QFETCH(QString, id);
    RecordingMultimedia media;
    manager()->setMultimedia(&media);
    // Escaping keeps the answer well-formed, so characters such as the slash reach the sender as
    // text and the case does not end in an XML error instead.
    const QByteArray answer = "<?xml version=\"1.0\"?><INFOS><COUCHE><NAME>" + layer.toHtmlEscaped().toUtf8()
                              + "</NAME></COUCHE><INFO><VALEUR_INFO><COL_VALEUR><VAL>" + id.toHtmlEscaped().toUtf8()
                              + "</VAL></COL_VALEUR></VALEUR_INFO></INFO></INFOS>";
    shell.server->setHandler("GetInfo", [answer](const FakeRequest&) { return FakeResponse{200, answer}; });
    const QString hash = QStringLiteral("fedcba9876543210fedcba9876543210");
    manager()->multimediaMGEs = {photo(1, "/data/photos/", hash)};
    QVERIFY(!run(stored({geometryEdit(1, "", "", hash)})));
    QVERIFY(media.uploads.isEmpty());
    QVERIFY(alerts().contains(OfflineSyncSender::UNSAFE_ANSWER));
    QCOMPARE(loadAll().size(), 1);
    QVERIFY(!shell.app->isLoading());
}

void TestOfflineSyncSender::editWhoseRowCannotBeRemovedIsNeverSentAgain()
{
    const auto rows = stored({attributeEdit("5", "5", "NOM=a")});
    const QString path = store()->sqlConnection()->filePath();
    {
        // A second connection to the same file. The block destroys the database object before
        // removeDatabase(), which needs the connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "keeper");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        // RAISE(ABORT) undoes each DELETE on the table while updates still work, so the row can be
        // marked as sent but not removed.
        QVERIFY(QSqlQuery(db).exec(
            "CREATE TRIGGER keep BEFORE DELETE ON editions BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    }
    QSqlDatabase::removeDatabase("keeper");
    shell.server->clearRequests();
    QVERIFY(run(rows));
    QCOMPARE(shell.server->commands("Update").size(), 1);
    const auto left = loadAll();
    QCOMPARE(left.size(), 1);
    // SENT is what makes the next run pass over the row. The Update count is not cleared in
    // between, so it stays at one over both runs.
    QCOMPARE(left.first()->syncState(), int(ModifGeomEdition::SENT));
    QVERIFY(run(left));
    QCOMPARE(shell.server->commands("Update").size(), 1);
}

void TestOfflineSyncSender::answerAfterAnExpiredSessionLandsOnItsRow_data()
{
    QTest::addColumn<bool>("duringANewRun");
    QTest::newRow("answered after its run") << false;
    QTest::newRow("answered during a new run") << true;
}

void TestOfflineSyncSender::answerAfterAnExpiredSessionLandsOnItsRow()
{
    QFETCH(bool, duringANewRun);
    // An addition with attributes whose first request meets an expired session:
    // the queue keeps it and sends it again after the next login.
    const auto rows = stored({geometryEdit(1, "", "NOM=a")});
    // Only the first EditionTool fails. The run ends, but the queue holds the request, so its
    // answer can arrive when the run it came from is over.
    shell.server->failCommand("EditionTool", FakeFault::error(RequestManager::ERROR_CODE_SESSION_EXPIRED), 1);
    shell.server->clearRequests();
    QVERIFY(!run(rows));
    RequestManager* queue = RequestManager::getInstance();
    QCOMPARE(queue->expiredCount(), 1);
    const QString session = QStringLiteral("demo!D3M0S3SS10N");
    // Finds the addition by its layer name, which attribute edits do not have, and gives -1 once
    // there is no such row.
    auto createdState = [this] {
        const auto all = loadAll();
        for (const ModifGeomEditionPtr& row : all)
            if (!row->layerName().isEmpty())
                return row->syncState();
        return -1;
    };

    if (duringANewRun) {
        // "Tout envoyer" again, and the login ends while this run sends its own edits.
        const auto all = stored({attributeEdit("3", "3", "NOM=x"), attributeEdit("4", "4", "NOM=y")});
        // The addition is in this list as well, but its request still waits in the queue. The
        // EditionTool count further down shows that the new run does not create it a second time.
        QCOMPARE(all.size(), 3);
        auto completions = std::make_shared<int>(0);
        manager()->sync(all, [completions] { ++*completions; });
        // Called right after sync(), so the late answer falls among the answers of the new run.
        queue->resendExpired(session);
        QTRY_COMPARE(*completions, 1);
        // Gives a second completion time to show up; the late answer must not end the new run once
        // more.
        QTest::qWait(50);
        QCOMPARE(*completions, 1);
        // Each of the new run's requests got its own answer.
        QStringList updated;
        for (const FakeRequest& r : shell.server->commands("Update"))
            updated << r.value("IDFIELD");
        QVERIFY2(updated.count("3") == 1 && updated.count("4") == 1, qPrintable(updated.join(',')));
    } else {
        queue->resendExpired(session);
    }
    // The object the late answer created is written on its row.
    QTRY_COMPARE(shell.server->commands("EditionTool").size(), 2);
    QTRY_COMPARE(createdState(), int(ModifGeomEdition::FIRST_REQUEST_SENT));

    // The next "Tout envoyer" only adds the attributes to that object.
    const auto left = loadAll();
    QCOMPARE(left.size(), 1);
    const QString created = left.first()->alphaJ();
    QVERIFY(!created.isEmpty());
    QVERIFY(run(left));
    QVERIFY(loadAll().isEmpty());
    // The refused request and its resend make two; a third would mean a second object on the
    // server.
    QCOMPARE(shell.server->commands("EditionTool").size(), 2);
    QCOMPARE(shell.server->commands("Update").last().value("IDFIELD"), created);
}

void TestOfflineSyncSender::acceptedStateIsCommittedBeforeAnythingElse_data()
{
    QTest::addColumn<ModifGeomEditionPtr>("edit");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("withPhoto");
    // This edit needs two requests, so the first acceptance gives FIRST_REQUEST_SENT. The two rows
    // below need only one and reach REQUESTS_SENT with it.
    QTest::newRow("addition with attributes") << geometryEdit(1, "", "NOM=a") << "EditionTool"
                                              << int(ModifGeomEdition::FIRST_REQUEST_SENT) << false;
    QTest::newRow("attribute edit") << attributeEdit("4", "4", "NOM=a") << "Update"
                                    << int(ModifGeomEdition::REQUESTS_SENT) << false;
    QTest::newRow("addition with a photo")
        << geometryEdit(1, "", "", "00112233445566778899aabbccddeeff") << "EditionTool"
        << int(ModifGeomEdition::REQUESTS_SENT) << true;
}

void TestOfflineSyncSender::acceptedStateIsCommittedBeforeAnythingElse()
{
    QFETCH(ModifGeomEditionPtr, edit);
    QFETCH(QString, command);
    QFETCH(int, state);
    QFETCH(bool, withPhoto);
    RecordingMultimedia media;
    if (withPhoto) {
        manager()->setMultimedia(&media);
        // The photo takes its hash from the edit, which makes the run go on with further work
        // after the addition is accepted.
        manager()->multimediaMGEs = {photo(1, "/data/photos/", edit->additionHash())};
    }
    // Stored before the intervals change, because stored() waits for the write, and the tick is
    // then put off to 600000 ms, ten minutes.
    const auto rows = stored({edit});
    // A write tick that never comes during the test: whatever waits for it never lands.
    QueuedPersistor::setIntervals(QueuedPersistor::SELECT_TIMER_INTERVAL, 10 * 60 * 1000,
                                  QueuedPersistor::BEGINNING_FLAG_DELAY);
    const QString path = store()->sqlConnection()->filePath();
    const int id = rows.first()->id();
    // What a kill at that moment would leave in the file: -1 when the row is gone.
    auto inFile = [path, id] {
        // -2 means that the file could not be read, so that case passes neither for a state nor
        // for a removed row.
        int found = -2;
        {
            // A connection of its own sees only what has been committed, not what the store still
            // holds in memory.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "after-kill");
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery query(db);
                query.prepare("SELECT syncState FROM editions WHERE id = ?");
                query.addBindValue(id);
                found = query.exec() ? (query.next() ? query.value(0).toInt() : -1) : -2;
            }
        }
        QSqlDatabase::removeDatabase("after-kill");
        return found;
    };
    // Every later request of the run finds the acceptance already in the file.
    QList<int> foundByLaterRequests;
    connect(shell.server.get(), &FakeServer::requestReceived, this, [&] {
        // Skips the request under test itself, because the server then has one command in all and
        // nothing has been accepted yet. An attribute edit makes no later request, so its list
        // stays empty.
        if (shell.server->commands(command).size() == 1 && shell.server->commands().size() > 1)
            foundByLaterRequests << inFile();
    });
    bool answered = false;
    RequestManager* queue = RequestManager::getInstance();
    // The listeners below use this function's locals: gone with it, whatever the outcome.
    const auto detach = qScopeGuard([this, queue] {
        queue->removeEventListenersOf(this);
        disconnect(shell.server.get(), nullptr, this, nullptr);
    });
    queue->addEventListener(RequestManager::RELEASE_APPLICATION, this, [&](Event&) {
        // A release that comes before the command has reached the server says nothing about its
        // answer and is ignored.
        if (!shell.server->commands(command).isEmpty())
            answered = true;
    });
    shell.server->clearRequests();
    manager()->sync(rows, {});
    QTRY_VERIFY(answered);
    // Queued in the answer's own turn and committed on the next turns, without a write tick
    // (the bound only covers a slow machine).
    // One reading per try: the row may go between two readings.
    const auto accepted = [&] {
        const int found = inFile();
        // The comparison relies on state values that grow as a row advances, so a later state
        // passes as well, while -2 fails.
        return found == -1 || found >= state;
    };
    QTRY_VERIFY_WITH_TIMEOUT(accepted(), 30000);
    // The run may still use the multimedia double, which is a local of this function, so it has to
    // be over before the function returns.
    QTRY_VERIFY(!manager()->sender()->isRunning());
    for (int found : std::as_const(foundByLaterRequests))
        QVERIFY2(found == -1 || found >= state, qPrintable(QString::number(found)));
}

void TestOfflineSyncSender::aSheetTheServerRefusesStaysPending()
{
    // Direct mode: the server refuses a surface that is not a number and keeps parcel 1 as it was.
    const auto rows = stored({attributeEdit("", "1", QStringLiteral("SURFACE=beaucoup"))});
    shell.server->clearRequests();
    const bool completed = run(rows);
    QCOMPARE(commandWords(), QStringList{"Update"});
    // The object on the server shows the refusal: its surface is unchanged although the request
    // arrived.
    QCOMPARE(shell.server->ground().object(PARCELS, "1")->attributes.value("SURFACE"), QStringLiteral("1520.5"));
    QVERIFY(!completed);
    QCOMPARE(loadAll().size(), 1);
    QCOMPARE(reloads, 1);
    // Compares the whole list, where other tests look for one message in it, so a second alert for
    // the same refusal would fail here.
    QCOMPARE(alerts(), QStringList{OfflineSyncSender::REQUEST_ERROR + QStringLiteral("0)")});
}

QTEST_MAIN(TestOfflineSyncSender)
#include "tst_OfflineSyncSender.moc"
