/*
 * Checks the store that keeps a user's pending edits in SQLite until they are sent. Edits given to
 * addMGE() wait in a queue, are written in batches, and are inserted or updated depending on
 * whether their id is already known; reads and deletes answer through callbacks. The tests
 * therefore wait for ready, idle or an answer, then compare the file's rows with the store's key
 * cache. Much of the code provokes trouble, with triggers that refuse writes, damaged files and
 * early shutdown, to show that no edit is dropped silently.
 */
#include "StorageTestSupport.h"

#include "protocol/events/PropertyChangeEvent.h"
#include "storage/stores/MGESearchResultModel.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"

namespace {
// Compared whole after a round trip, so its separators and empty sections must survive storage
// unchanged.
const QString ADDED_TEXT = QStringLiteral("RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@1@2@3@4@1@2:POINTS:LIGNES:TEXT:HTMLTEXT:");

// Sets edited to an empty text and leaves infoName, updateFields and alphaJ null, which lets the
// round trip tell empty from absent. Without a hash argument additionHash is null too. The id
// stays -1, marking a record that has no row yet.
ModifGeomEditionPtr geometryEdit(const QString& layer, const QString& hash = QString())
{
    auto e = std::make_shared<ModifGeomEdition>();
    e->setLayerName(layer);
    e->setAdded(ADDED_TEXT);
    e->setEdited(QString(""));
    e->setDeleted(QStringLiteral("12_0,12_1"));
    e->setBounds(QStringLiteral("100@200@50@40"));
    // A fixed time with milliseconds, so the exact text stored in the date column can be compared.
    e->setDate(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)));
    e->setAdditionHash(hash);
    return e;
}

// The counterpart of geometryEdit(): layerName and additionHash stay null here. The deleted text
// is derived from alphaJ, so "4512" gives "OBJ-4512".
ModifGeomEditionPtr attributeEdit(const QString& infoName, const QString& alphaJ)
{
    auto e = std::make_shared<ModifGeomEdition>();
    e->setInfoName(infoName);
    e->setAlphaJ(alphaJ);
    e->setDeleted(QStringLiteral("OBJ-") + alphaJ);
    // The apostrophe would end a string literal if values were pasted into the SQL, and the accent
    // shows that the encoding survives.
    e->setUpdateFields(QStringLiteral("NOM=Réseau d'eau__@@__ETAT=2"));
    e->setDate(QDateTime::currentDateTime());
    return e;
}
}

class TestModifGeomEditionPersistor : public QObject {
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void recordNotifiesEachChangedField();
    void searchResultCarriesTheEdit();
    void tableColumnsAndKey();
    void roundTripOfGeometryAndAttributeEdits();
    void newEditsDuringATransactionAreAllInserted();
    void readEditIsUpdatedInPlace();
    void removeTakesOnlyItsRowAndAlwaysAnswers();
    void readsByHashAndSheetName();
    void editsBeforeReadyWaitForTheKeys();
    void editsStillQueuedAtQuitAreWrittenBeforeTheStoreGoes();
    void failedBatchIsKeptReportedAndWrittenLater();
    void deleteWaitsForTheRunningBatch();
    void sameRowsAfterSwitchingModes();
    void damagedFileIsMovedAsideAndStoreStartsEmpty_data();
    void damagedFileIsMovedAsideAndStoreStartsEmpty();
    void fileThatCannotBeUsedIsReported_data();
    void fileThatCannotBeUsedIsReported();
    void managerMakesOneStore();
    void fileOfTheOldLayoutGainsTheSendingState();
    void sendingStateIsWrittenAndFailedRemovalsReported();

private:
    QString dbPath() const { return f.docs + QStringLiteral("/app_modifgeom_edition.sqlite"); }
    // Turns the asynchronous read into a plain call by running the event loop until the callback
    // has come. It relies on the store answering even when it cannot be used; the list is then
    // empty.
    QList<ModifGeomEditionPtr> loadAll(ModifGeomEditionPersistor& store)
    {
        QList<ModifGeomEditionPtr> out;
        bool answered = false;
        store.loadMGEs([&](const QList<ModifGeomEditionPtr>& list) {
            out = list;
            answered = true;
        });
        // On failure QTRY_VERIFY executes a bare return, which does not compile in a function
        // returning a list. The lambda takes that return, so after a timeout the test is marked
        // failed and an empty list is handed back.
        [&] { QTRY_VERIFY(answered); }();
        return out;
    }
    // Asks the file and not the store's key cache, so a row that is cached but not stored does not
    // count.
    int rowCount() { return int(StorageFixture::query(dbPath(), "SELECT id FROM editions").size()); }

    StorageFixture f;
};

void TestModifGeomEditionPersistor::recordNotifiesEachChangedField()
{
    ModifGeomEdition e;
    QCOMPARE(e.id(), -1);
    QCOMPARE(e.modificationId(), -1);
    QCOMPARE(e.key(), -1);
    QCOMPARE(e.w(), 0);
    // Texts start null and not merely empty; the setter checks below and the SQL nulls in the file
    // depend on that difference.
    QVERIFY(e.layerName().isNull() && e.additionHash().isNull() && e.mkey().isNull());
    QVERIFY(!e.date().isValid());
    QVERIFY(!e.isMultimedia());

    QStringList changed;
    e.addEventListener(PropertyChangeEvent::PROPERTY_CHANGE, [&](Event& ev) {
        changed << static_cast<PropertyChangeEvent&>(ev).property();
    });
    e.setLayerName(QStringLiteral("Réseau"));
    e.setLayerName(QStringLiteral("Réseau"));
    // Going from null to empty counts as a change, although QString's == treats the two as equal,
    // so a setter comparing with == alone would miss it. The second call changes nothing and must
    // stay silent.
    e.setUpdateFields(QString(""));
    e.setUpdateFields(QString(""));
    e.setId(4);
    e.setMkey(QStringLiteral("m1"));
    e.setBytes(QByteArray("abc"));
    e.setDate(QDateTime::currentDateTime());
    QCOMPARE(changed, (QStringList{"layerName", "updateFields", "id", "mkey", "bytes", "date"}));
    // False on a new record, true here once mkey and bytes have been set.
    QVERIFY(e.isMultimedia());
}

void TestModifGeomEditionPersistor::searchResultCarriesTheEdit()
{
    auto e = attributeEdit(QStringLiteral("fiche"), QStringLiteral("77"));
    auto r = MGESearchResultModel::forEdition(e, 10.5, -3);
    // Compares shared pointers: the result refers to the very same edit, not to a copy of it.
    QCOMPARE(r->mge(), e);
    QCOMPARE(r->champGeo(), QStringLiteral("77"));
    QCOMPARE(r->infoName(), QStringLiteral("fiche"));
    QCOMPARE(r->centerX(), 10.5);
    SearchResultModel* base = r.get();
    QVERIFY(dynamic_cast<MGESearchResultModel*>(base));
}

void TestModifGeomEditionPersistor::tableColumnsAndKey()
{
    ModifGeomEditionPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    QVERIFY(store.holdsUserData());
    const auto columns = StorageFixture::query(dbPath(), "PRAGMA table_info(editions)");
    QStringList described;
    // In a table_info row, column 1 is the name, 2 the declared type and 5 the position in the
    // primary key, which is 0 for columns outside it.
    for (const QVariantList& c : columns)
        described << c.at(1).toString() + QLatin1Char(' ') + c.at(2).toString() + (c.at(5).toInt() ? " pk" : "");
    QCOMPARE(described, (QStringList{"id INTEGER pk", "layerName TEXT", "date DATETIME", "added TEXT",
                                     "edited TEXT", "deleted TEXT", "bounds TEXT", "infoName TEXT",
                                     "updateFields TEXT", "alphaJ TEXT", "additionHash TEXT",
                                     "modificationId INTEGER", "syncState INTEGER"}));
    // Numbered by the engine, never reusing a number.
    const auto sql = StorageFixture::query(dbPath(), "SELECT sql FROM sqlite_master WHERE name='editions'");
    // Without AUTOINCREMENT, SQLite may give the highest id again after its row is deleted, and a
    // held edit could then update a different row.
    QVERIFY(sql.first().first().toString().contains("autoincrement", Qt::CaseInsensitive));
    // Stores are registered under the database name and the table name joined by "||".
    QVERIFY(PersistorBase::allPersistorInstance().contains("app_modifgeom_edition||editions"));
}

void TestModifGeomEditionPersistor::roundTripOfGeometryAndAttributeEdits()
{
    ModifGeomEditionPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    int updates = 0;
    store.addEventListener(PersistorEvent::ON_UPDATE, [&](Event&) { ++updates; });

    const auto geo = geometryEdit(QStringLiteral("Réseau d'eau"), QStringLiteral("1700000000000abcdef0123456789ab"));
    const auto attr = attributeEdit(QStringLiteral("fiche_regard"), QStringLiteral("4512"));
    store.addMGE({geo, attr});
    QVERIFY(StorageFixture::waitIdle(store));
    // At least one, because the number of notices depends on how the edits fall into batches.
    QTRY_VERIFY(updates >= 1);
    // The records keep -1: writers read an edit again for its number.
    QCOMPARE(geo->id(), -1);
    QCOMPARE(attr->id(), -1);
    QCOMPARE(store.keysInDB(), (QSet<QString>{"1", "2"}));

    const auto all = loadAll(store);
    QCOMPARE(all.size(), 2);
    const auto& g = all.at(0);
    QCOMPARE(g->id(), 1);
    QCOMPARE(g->layerName(), geo->layerName());
    QCOMPARE(g->added(), ADDED_TEXT);
    // isEmpty() is true for null as well, so isNull() is needed to show that the empty text did
    // not come back as an absent one.
    QVERIFY(!g->edited().isNull() && g->edited().isEmpty());
    QCOMPARE(g->deleted(), QStringLiteral("12_0,12_1"));
    QCOMPARE(g->bounds(), QStringLiteral("100@200@50@40"));
    QCOMPARE(g->date(), geo->date());
    QCOMPARE(g->additionHash(), geo->additionHash());
    QVERIFY(g->infoName().isNull() && g->updateFields().isNull() && g->alphaJ().isNull());
    const auto& a = all.at(1);
    QCOMPARE(a->id(), 2);
    QVERIFY(a->layerName().isNull());
    QCOMPARE(a->updateFields(), QStringLiteral("NOM=Réseau d'eau__@@__ETAT=2"));
    QCOMPARE(a->alphaJ(), QStringLiteral("4512"));
    QCOMPARE(a->deleted(), QStringLiteral("OBJ-4512"));
    // Compared as text down to the millisecond, the precision the date column keeps.
    QCOMPARE(a->date().toString(Qt::ISODateWithMs), attr->date().toString(Qt::ISODateWithMs));
    QVERIFY(a->additionHash().isNull());

    // Absent texts are SQL nulls in the file, not empty texts.
    const auto nulls = StorageFixture::query(
        dbPath(), "SELECT layerName IS NULL, additionHash IS NULL, edited IS NULL, date FROM editions ORDER BY id");
    QCOMPARE(nulls.at(0).at(0).toInt(), 0);
    QCOMPARE(nulls.at(0).at(2).toInt(), 0);
    QCOMPARE(nulls.at(1).at(0).toInt(), 1);
    QCOMPARE(nulls.at(1).at(1).toInt(), 1);
    // The time is stored as it was set, with milliseconds and without a time zone.
    QCOMPARE(nulls.at(0).at(3).toString(), QStringLiteral("2024-03-05 14:07:09.123"));
}

void TestModifGeomEditionPersistor::newEditsDuringATransactionAreAllInserted()
{
    ModifGeomEditionPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    store.addMGE({geometryEdit("a")});
    // The rest of the test means something only if the first edit has opened a batch at once, so
    // that "b" and "c" arrive while it runs.
    QVERIFY(store.batchRunning());
    store.addMGE({geometryEdit("b")});
    store.addMGE({geometryEdit("c")});
    QVERIFY(StorageFixture::waitIdle(store));
    const auto rows = StorageFixture::query(dbPath(), "SELECT id, layerName FROM editions ORDER BY id");
    // All three edits carry id -1. A queue keyed by id would let "c" replace "b" and leave two
    // rows.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).at(1).toString(), QStringLiteral("a"));
    QCOMPARE(rows.at(2).at(1).toString(), QStringLiteral("c"));
    QCOMPARE(store.keysInDB().size(), 3);
}

void TestModifGeomEditionPersistor::readEditIsUpdatedInPlace()
{
    ModifGeomEditionPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    store.addMGE({geometryEdit("layer", "hash1"), geometryEdit("other")});
    QVERIFY(StorageFixture::waitIdle(store));

    // The attributes of a shape added offline go into its geometry edit's row.
    ModifGeomEditionPtr found;
    store.loadMGEByHash("hash1", [&](const ModifGeomEditionPtr& e) { found = e; });
    QTRY_VERIFY(found);
    found->setAlphaJ("NEW-1");
    found->setUpdateFields("NOM=x");
    found->setInfoName("fiche");
    // The edit was read back, so it carries id 1, which is among the known keys; that is what
    // turns this add into an update. Adding the original record, still at -1, would insert a new
    // row.
    store.addMGE({found});
    QVERIFY(StorageFixture::waitIdle(store));
    QCOMPARE(rowCount(), 2);
    auto rows = StorageFixture::query(dbPath(), "SELECT alphaJ, updateFields, infoName, layerName FROM editions WHERE id=1");
    // layerName was not touched after reading and must still be there, so an update may not blank
    // the fields the caller left alone.
    QCOMPARE(rows.first(), (QVariantList{"NEW-1", "NOM=x", "fiche", "layer"}));

    // With updates off the known edit is not written again, and that is logged.
    store.updateIfExist = false;
    found->setUpdateFields("NOM=y");
    store.addMGE({found});
    // An edit that is skipped must still leave the queue, otherwise the store would not become
    // idle.
    QVERIFY(StorageFixture::waitIdle(store));
    rows = StorageFixture::query(dbPath(), "SELECT updateFields FROM editions WHERE id=1");
    QCOMPARE(rows.first().first().toString(), QStringLiteral("NOM=x"));
    QCOMPARE(StorageFixture::loggedCount("mise à jour désactivée", DebugMessage::WARN), 1);
}

void TestModifGeomEditionPersistor::removeTakesOnlyItsRowAndAlwaysAnswers()
{
    {
        ModifGeomEditionPersistor first;
        QVERIFY(StorageFixture::waitReady(first));
        first.addMGE({geometryEdit("a"), geometryEdit("b"), geometryEdit("c")});
        QVERIFY(StorageFixture::waitIdle(first));
    }
    // The first store is gone and the pool is emptied, so the next one opens the file anew and can
    // know the keys only by reading them from it.
    ConnectionPool::getInstance()->reset();
    ModifGeomEditionPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    QCOMPARE(store.keysInDB(), (QSet<QString>{"1", "2", "3"}));
    int updates = 0;
    store.addEventListener(PersistorEvent::ON_UPDATE, [&](Event&) { ++updates; });

    bool done = false;
    store.removeMGE(2, [&] { done = true; });
    QTRY_VERIFY(done);
    // Checked without a further wait: the update notice must be out by the time the callback's
    // effect is seen.
    QCOMPARE(updates, 1);
    QCOMPARE(store.keysInDB(), (QSet<QString>{"1", "3"}));
    QCOMPARE(rowCount(), 2);

    // No such row: still an update notice and an answer, the cache unchanged.
    done = false;
    store.removeMGE(42, [&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(updates, 2);
    QCOMPARE(store.keysInDB(), (QSet<QString>{"1", "3"}));

    // Another stored edit is still updated, not inserted again.
    auto all = loadAll(store);
    QCOMPARE(all.size(), 2);
    // The last edit is the one with id 3. Its key must have survived the removal of 2, or the add
    // below would insert a fourth number instead of updating.
    all.last()->setBounds("1@1@1@1");
    store.addMGE({all.last()});
    QVERIFY(StorageFixture::waitIdle(store));
    QCOMPARE(rowCount(), 2);
    QCOMPARE(StorageFixture::query(dbPath(), "SELECT bounds FROM editions WHERE id=3").first().first().toString(),
             QStringLiteral("1@1@1@1"));
    // A new number is never a number given before.
    store.addMGE({geometryEdit("d")});
    QVERIFY(StorageFixture::waitIdle(store));
    // Numbers 1 to 3 have been given, so the next is 4 and the freed 2 stays unused.
    QVERIFY(store.keysInDB().contains("4"));
}

void TestModifGeomEditionPersistor::readsByHashAndSheetName()
{
    ModifGeomEditionPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    store.addMGE({geometryEdit("a", "H1"), attributeEdit("fiche", "1"), geometryEdit("b", "H1"),
                  attributeEdit("fiche", "2"), attributeEdit("autre", "3"), geometryEdit("c", "H2")});
    QVERIFY(StorageFixture::waitIdle(store));

    ModifGeomEditionPtr byHash;
    bool answered = false;
    store.loadMGEByHash("H1", [&](const ModifGeomEditionPtr& e) {
        byHash = e;
        answered = true;
    });
    QTRY_VERIFY(answered);
    // Rows 1 and 3 both carry H1; the single answer is the earlier one.
    QCOMPARE(byHash->layerName(), QStringLiteral("a"));
    answered = false;
    store.loadMGEByHash("none", [&](const ModifGeomEditionPtr& e) {
        byHash = e;
        answered = true;
    });
    QTRY_VERIFY(answered);
    // An unknown hash still gets an answer, with a null pointer, so callers must test it before
    // use.
    QVERIFY(!byHash);

    QList<ModifGeomEditionPtr> sheets;
    answered = false;
    // The ids do not narrow the result: "999" matches neither edit, yet both rows of the sheet are
    // expected.
    store.loadMGEByInfonameAndIds("fiche", {"999"}, [&](const QList<ModifGeomEditionPtr>& list) {
        sheets = list;
        answered = true;
    });
    QTRY_VERIFY(answered);
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets.at(1)->alphaJ(), QStringLiteral("2"));
    bool called = false;
    // With a null or an empty sheet name the callback is not called at all, so a caller must not
    // wait for it. The flag is checked at the very end, after the event loop has had time to
    // deliver a call.
    store.loadMGEByInfonameAndIds(QString(), {}, [&](const QList<ModifGeomEditionPtr>&) { called = true; });
    store.loadMGEByInfonameAndIds(QString(""), {}, [&](const QList<ModifGeomEditionPtr>&) { called = true; });

    // Cancelling an offline addition withdraws every row of its hash.
    int updates = 0;
    store.addEventListener(PersistorEvent::ON_UPDATE, [&](Event&) { ++updates; });
    store.removeMGEByHash("H1");
    QTRY_COMPARE(updates, 1);
    // Six edits less the two with H1. Both rows go with a single update notice.
    QCOMPARE(rowCount(), 4);
    QVERIFY(!called);
}

void TestModifGeomEditionPersistor::editsBeforeReadyWaitForTheKeys()
{
    bool started = false;
    ModifGeomEditionPersistor store([&](QueuedPersistor*) { started = true; });
    store.addMGE({geometryEdit("early1"), geometryEdit("early2")});
    // Until the existing keys have been read the store cannot tell an insert from an update, so
    // both edits are held back in the startup queue.
    QCOMPARE(store.startupCount(), 2);
    QTRY_VERIFY(started);
    QVERIFY(StorageFixture::waitIdle(store));
    QCOMPARE(rowCount(), 2);
}

void TestModifGeomEditionPersistor::editsStillQueuedAtQuitAreWrittenBeforeTheStoreGoes()
{
    // Queued before the store was ready, then while it was ready: the program
    // ends at once after the last edit.
    auto early = std::make_unique<ModifGeomEditionPersistor>();
    early->addMGE({geometryEdit("early1"), geometryEdit("early2")});
    // A static call that must finish the writes of existing stores before it returns. No event
    // loop has run since the edits were added, so here it has to bring the store through its
    // opening as well.
    QueuedPersistor::finishPendingWrites();
    // Destroyed before counting, so the rows can only come from the file.
    early.reset();
    QCOMPARE(rowCount(), 2);

    auto ready = std::make_unique<ModifGeomEditionPersistor>();
    QVERIFY(StorageFixture::waitReady(*ready));
    ready->addMGE({geometryEdit("late")});
    QueuedPersistor::finishPendingWrites();
    ready.reset();
    // Two early edits plus the late one, in the same file.
    QCOMPARE(rowCount(), 3);
}

void TestModifGeomEditionPersistor::failedBatchIsKeptReportedAndWrittenLater()
{
    ModifGeomEditionPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    // Created once the store is ready, so opening succeeds and just the inserts fail. RAISE(ABORT)
    // makes SQLite refuse the statement with the given text.
    QVERIFY(StorageFixture::exec(dbPath(), {"CREATE TRIGGER refuse BEFORE INSERT ON editions "
                                            "BEGIN SELECT RAISE(ABORT, 'disque plein'); END"}));
    int failures = 0;
    int kept = 0;
    store.addEventListener(PersistorEvent::WRITE_FAILED, [&](Event& e) {
        ++failures;
        kept = static_cast<PersistorEvent&>(e).count();
    });
    store.addMGE({geometryEdit("precious1"), geometryEdit("precious2")});
    // At least one, since the store tries the batch again by itself and may fail more than once
    // before the trigger is dropped.
    QTRY_VERIFY(failures >= 1);
    QVERIFY(kept >= 1);
    QCOMPARE(rowCount(), 0);
    // The failed batch waits in front of what came after it.
    QCOMPARE(store.queuedInsertCount(), 2);

    QVERIFY(StorageFixture::exec(dbPath(), {"DROP TRIGGER refuse"}));
    // Nothing is added after the trigger is dropped, so the rows appear only if the store repeats
    // the failed batch by itself within five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(rowCount(), 2, 5000);
    QVERIFY(StorageFixture::waitIdle(store));
    QCOMPARE(store.keysInDB().size(), 2);
}

void TestModifGeomEditionPersistor::deleteWaitsForTheRunningBatch()
{
    ModifGeomEditionPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    store.addMGE({geometryEdit("sent")});
    QVERIFY(StorageFixture::waitIdle(store));
    // From here each insert fails and rolls its batch back, while the row already stored, id 1,
    // can still be deleted.
    QVERIFY(StorageFixture::exec(dbPath(), {"CREATE TRIGGER refuse BEFORE INSERT ON editions "
                                            "BEGIN SELECT RAISE(ABORT, 'refus'); END"}));
    int failures = 0;
    store.addEventListener(PersistorEvent::WRITE_FAILED, [&](Event&) { ++failures; });

    // The sender removes the sent edit while a batch that will roll back is open.
    QTRY_VERIFY(!ConnectionPool::getInstance()->isSQLConnectionBeginning(ModifGeomEditionPersistor::DATABASE_NAME));
    store.addMGE({geometryEdit("new")});
    // The delete below is deferred only while a batch is open, so this condition has to hold
    // first.
    QVERIFY(store.batchRunning());
    bool done = false;
    store.removeMGE(1, [&] { done = true; });
    // The delete is held back until the batch ends. Run inside the open transaction it would be
    // undone by the rollback, and the sent edit would come back to be sent twice.
    QCOMPARE(store.deferredDeleteCount(), 1);
    QTRY_VERIFY(done);
    // The delete's answer comes after the batch has failed, which confirms the order of the two.
    QVERIFY(failures >= 1);
    // The rollback did not bring the sent edit back.
    QCOMPARE(rowCount(), 0);
    // The key cache must forget the row too, otherwise a later edit with that id would be taken
    // for an update of a row that is gone.
    QVERIFY(!store.keysInDB().contains("1"));

    QVERIFY(StorageFixture::exec(dbPath(), {"DROP TRIGGER refuse"}));
    // The refused edit is still queued and gets written by itself; the one row left is "new", not
    // the one deleted.
    QTRY_COMPARE_WITH_TIMEOUT(rowCount(), 1, 5000);
    QCOMPARE(StorageFixture::query(dbPath(), "SELECT layerName FROM editions").first().first().toString(),
             QStringLiteral("new"));
}

void TestModifGeomEditionPersistor::sameRowsAfterSwitchingModes()
{
    PersistorBase::PREFIX_APPNAME = QStringLiteral("0123abcd");
    ModifGeomEditionPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    store.addMGE({geometryEdit("kept")});
    QVERIFY(StorageFixture::waitIdle(store));
    // With a prefix set, pending edits live in the application's "db" folder. The same path has to
    // serve both modes, or edits made offline would be missing once back online.
    const QString file = f.docs + "/0123abcd/db/app_modifgeom_edition.sqlite";
    QVERIFY(QFileInfo::exists(file));

    // The store was ready before this listener was added, so the counter shows reopenings alone: 1
    // after going offline, 2 after coming back.
    int ready = 0;
    store.addEventListener(PersistorEvent::PERSISTOR_READY, [&](Event&) { ++ready; });
    ConnectionPool* pool = ConnectionPool::getInstance();
    pool->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
    QTRY_COMPARE(ready, 1);
    QCOMPARE(store.sqlConnection()->filePath(), file);
    store.addMGE({geometryEdit("offline")});
    QVERIFY(StorageFixture::waitIdle(store));
    pool->switchAsyncConnectionsToMode(ConnectionPool::ONLINE);
    QTRY_COMPARE(ready, 2);
    const auto all = loadAll(store);
    // One edit written in each mode, read together from one file.
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(1)->layerName(), QStringLiteral("offline"));
    QVERIFY(!QFileInfo::exists(f.docs + "/0123abcd/offline/app_modifgeom_edition.sqlite"));
}

void TestModifGeomEditionPersistor::damagedFileIsMovedAsideAndStoreStartsEmpty_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a database") << "garbage";
    QTest::newRow("truncated") << "truncated";
    // Opens and lists its tables: only the check at opening finds the damage.
    QTest::newRow("pages overwritten") << "pages";
}

void TestModifGeomEditionPersistor::damagedFileIsMovedAsideAndStoreStartsEmpty()
{
    QFETCH(QString, damage);
    if (damage == "garbage") {
        QFile file(dbPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Text without the SQLite header, so the file is not recognised as a database at all.
        file.write(QByteArray(8192, 'x'));
    } else {
        // The page size has to be set before the first table exists. It puts the end of page 1,
        // which holds the header and the schema, at offset 4096, where both kinds of damage below
        // begin.
        QStringList fill{"PRAGMA page_size=4096",
                         "CREATE TABLE editions (id INTEGER PRIMARY KEY autoincrement, layerName TEXT)", "BEGIN"};
        for (int i = 0; i < 400; ++i)
            fill << QStringLiteral("INSERT INTO editions(layerName) VALUES('%1')").arg(QString(200, QChar('a' + i % 26)));
        fill << "COMMIT";
        QVERIFY(StorageFixture::exec(dbPath(), fill));
        QFile file(dbPath());
        // 400 texts of 200 characters are about 80,000 bytes, some 20 pages, so the table reaches
        // well beyond the schema page.
        QVERIFY(file.size() > 3 * 4096);
        if (damage == "truncated") {
            // The schema page stays, the table's pages are gone.
            QVERIFY(file.resize(4096));
        } else {
            // The schema page stays, the table's pages are overwritten.
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(4096));
            // Writes exactly the bytes after page 1, so the file keeps its length and just the
            // contents are wrong. The QFile is closed when this block ends, before the bytes are
            // read back.
            QVERIFY(file.write(QByteArray(int(file.size()) - 4096, 'x')) == file.size() - 4096);
        }
    }
    QFile original(dbPath());
    QVERIFY(original.open(QIODevice::ReadOnly));
    // Kept for comparison: the file moved aside must hold these very bytes, so that its contents
    // are still there to be recovered.
    const QByteArray damagedBytes = original.readAll();
    // Closed before the store opens, since an open handle can prevent a rename on some systems.
    original.close();

    QString movedTo;
    ModifGeomEditionPersistor store;
    // For this event errorText() carries the new path of the file, not a message. The listener can
    // be added after construction because the store opens asynchronously.
    store.addEventListener(PersistorEvent::DATABASE_MOVED_ASIDE,
                           [&](Event& e) { movedTo = static_cast<PersistorEvent&>(e).errorText(); });
    // An edit made meanwhile goes into the new file.
    store.addMGE({geometryEdit("after damage")});
    QVERIFY(StorageFixture::waitReady(store));
    QVERIFY(StorageFixture::waitIdle(store));

    QVERIFY(!movedTo.isEmpty());
    QCOMPARE(store.movedAsidePath(), movedTo);
    // Only the start of the name is fixed; whatever follows the suffix is left open.
    QVERIFY(movedTo.startsWith(dbPath() + ConnectionPool::DAMAGED_FILE_SUFFIX));
    QFile aside(movedTo);
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), damagedBytes);
    QCOMPARE(f.alerts.size(), 1);
    QVERIFY(f.alerts.first().contains(QFileInfo(movedTo).fileName()));
    QCOMPARE(StorageFixture::loggedCount("mise de côté sous", DebugMessage::ERROR), 1);

    // Numbering starts again at 1, so neither rows nor counter were carried over from the damaged
    // file.
    QCOMPARE(store.keysInDB(), QSet<QString>{"1"});
    QCOMPARE(rowCount(), 1);
    const auto check = StorageFixture::query(dbPath(), "PRAGMA integrity_check");
    QCOMPARE(check.first().first().toString(), QStringLiteral("ok"));
}

void TestModifGeomEditionPersistor::fileOfTheOldLayoutGainsTheSendingState()
{
    // A table without modificationId and syncState, holding one edit that must survive the change
    // of layout.
    QVERIFY(StorageFixture::exec(
        dbPath(), {"CREATE TABLE editions (id INTEGER PRIMARY KEY AUTOINCREMENT, layerName TEXT, date DATETIME, "
                   "added TEXT, edited TEXT, deleted TEXT, bounds TEXT, infoName TEXT, updateFields TEXT, "
                   "alphaJ TEXT, additionHash TEXT)",
                   "INSERT INTO editions (infoName, alphaJ, updateFields) VALUES ('fiche', '7', 'NOM=x')"}));
    ModifGeomEditionPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    const auto all = loadAll(store);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first()->alphaJ(), QStringLiteral("7"));
    // The old row has no value for the added columns and must read as not yet sent and without an
    // id, so that it is still sent.
    QCOMPARE(all.first()->syncState(), int(ModifGeomEdition::NOT_SENT));
    QCOMPARE(all.first()->modificationId(), ModifGeomEdition::NO_ID);
    // New rows are written with the new columns.
    store.addMGE({attributeEdit("fiche", "8")});
    QVERIFY(StorageFixture::waitIdle(store));
    QCOMPARE(loadAll(store).size(), 2);
}

void TestModifGeomEditionPersistor::sendingStateIsWrittenAndFailedRemovalsReported()
{
    ModifGeomEditionPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    store.addMGE({geometryEdit("layer")});
    QVERIFY(StorageFixture::waitIdle(store));
    ModifGeomEditionPtr edit = loadAll(store).first();
    edit->setSyncState(ModifGeomEdition::FIRST_REQUEST_SENT);
    edit->setModificationId(501);
    edit->setAlphaJ("101");
    // This change is a probe: updateMGESyncState() may write the sending state, modificationId and
    // alphaJ, but must leave other fields in the file as they were.
    edit->setUpdateFields("changed in memory only");
    // Three states in one int: -1 for no answer yet, 0 for failure, 1 for success. A bool could
    // not tell a failure from a missing answer.
    int written = -1;
    store.updateMGESyncState(*edit, [&](bool ok) { written = ok; });
    QTRY_COMPARE(written, 1);
    const ModifGeomEditionPtr back = loadAll(store).first();
    QCOMPARE(back->syncState(), int(ModifGeomEdition::FIRST_REQUEST_SENT));
    QCOMPARE(back->modificationId(), 501);
    QCOMPARE(back->alphaJ(), QStringLiteral("101"));
    // geometryEdit() left this field null, so null here shows that the text changed in memory was
    // not written.
    QVERIFY(back->updateFields().isNull());

    // A removal the file refuses says so.
    QVERIFY(StorageFixture::exec(dbPath(), {"CREATE TRIGGER keep BEFORE DELETE ON editions BEGIN "
                                            "SELECT RAISE(ABORT, 'kept'); END"}));
    int removed = -1;
    // Unlike removeMGE(), whose callback takes no argument, this one reports whether the row was
    // really deleted, so a sender can tell that a sent edit is still in the file.
    store.deleteMGE(edit->id(), [&](bool ok) { removed = ok; });
    QTRY_COMPARE(removed, 0);
    QCOMPARE(rowCount(), 1);
    QVERIFY(StorageFixture::exec(dbPath(), {"DROP TRIGGER keep"}));
    store.deleteMGE(edit->id(), [&](bool ok) { removed = ok; });
    QTRY_COMPARE(removed, 1);
    QCOMPARE(rowCount(), 0);
}

void TestModifGeomEditionPersistor::managerMakesOneStore()
{
    ModifGeomPersistorManager manager;
    int calls = 0;
    ModifGeomEditionPersistor* store = manager.getModifGeomEditionPersistor([&](QueuedPersistor*) { ++calls; });
    // The second request gets the store already made. Adding 100 sets a call of its callback apart
    // from a repeated call of the first one.
    QCOMPARE(manager.getModifGeomEditionPersistor([&](QueuedPersistor*) { calls += 100; }), store);
    QVERIFY(StorageFixture::waitReady(*store));
    QTRY_COMPARE(calls, 1);
}

void TestModifGeomEditionPersistor::fileThatCannotBeUsedIsReported_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("storage refused") << "storage";
    QTest::newRow("a folder in the file's place") << "folder";
    QTest::newRow("damaged file outside the application's folders") << "damaged";
}

void TestModifGeomEditionPersistor::fileThatCannotBeUsedIsReported()
{
    QFETCH(QString, cause);
    if (cause == "storage") {
        StorageEnvironment::setStoragePermissionGranted(false);
    } else if (cause == "folder") {
        // SQLite cannot open a directory as a database, so opening fails although the path exists.
        QVERIFY(QDir().mkpath(dbPath()));
    } else {
        // Found first, in the documents folder itself, and so never moved.
        PersistorBase::PREFIX_APPNAME = "abc";
        QFile file(dbPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, '\x5a'));
    }
    ModifGeomEditionPersistor store;
    QString failure;
    store.addEventListener(PersistorEvent::PERSISTOR_FAILED,
                           [&](Event& e) { failure = static_cast<PersistorEvent&>(e).errorText(); });
    store.addMGE({geometryEdit("kept")});
    QTRY_VERIFY(!failure.isEmpty());
    // By now the edit is accepted but cannot be stored, and the store stays in this state instead
    // of starting empty as it does after moving a damaged file aside.
    QVERIFY(store.isUnavailable());
    const QString told
        = QueuedPersistor::DATABASE_UNAVAILABLE_MESSAGE.arg(ModifGeomEditionPersistor::DAMAGED_FILE_DESCRIPTION);
    // The sentence is spelled out in full, so a change to the template or to the description
    // inserted into it shows up here.
    QCOMPARE(told, QStringLiteral("Le fichier des modifications en attente ne peut pas être utilisé. Ce qui est saisi "
                                  "n'est gardé qu'en mémoire et sera perdu à la fermeture de l'application."));
    QCOMPARE(f.alerts, QStringList{told});
    // Each edit given from then on is told about as well; all stay in memory.
    store.addMGE({attributeEdit("Écoles", "57")});
    // Compared without waiting: the second alert is raised within addMGE() itself.
    QCOMPARE(f.alerts, (QStringList{told, told}));
    // The store does not become ready, so both edits remain in the startup queue, in memory alone.
    QCOMPARE(store.startupCount(), 2);
    // Reads and deletes answer, as failed.
    QVERIFY(loadAll(store).isEmpty());
    bool removed = false;
    store.removeMGE(1, [&] { removed = true; });
    // The callback comes although nothing was deleted; code waiting for it would otherwise hang.
    QTRY_VERIFY(removed);
}

QTEST_MAIN(TestModifGeomEditionPersistor)
#include "tst_ModifGeomEditionPersistor.moc"
