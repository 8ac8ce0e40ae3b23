/*
 * Drives the queued stores against real SQLite files in the fixture's documents folder, from
 * loading the stored keys to batched writes, failures, mode switches and the destruction of a
 * store. A test usually prepares a file, creates a store on it, waits until it is ready and then
 * saves or reads. Results are judged from the store's events and queue counters, from the log, and
 * from rows queried directly from the file. Much of the work finishes in the event loop, hence the
 * QTRY macros and waits. Tests that depend on the tick set the intervals before they create a
 * store.
 */
#include "StorageTestSupport.h"

#include "storage/stores/ApplicationPersistor.h"
#include "storage/stores/FileAsyncPersistor.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/InfoSheetAsyncPersistor.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/UserPersistor.h"

#include <QDirIterator>

namespace {
// The primary key makes a second INSERT of one key fail, which reveals a store that took an update
// for an insert. Tests that skip this statement rely on the table the store creates.
const QString CREATE_ITEMS = QStringLiteral("CREATE TABLE items (key TEXT PRIMARY KEY, label TEXT, count INTEGER)");
// ABORT undoes the failing statement but leaves the transaction open, so rolling back the rows
// before it is up to the store. Saving the label 'boom' chooses the item that fails.
const QString BOOM_TRIGGER = QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON items WHEN NEW.label = 'boom' "
                                            "BEGIN SELECT RAISE(ABORT, 'boom'); END");

// Holds the key read back for a while, to act while the keys are loading.
class SlowKeysPersistor : public ItemPersistor {
public:
    using ItemPersistor::ItemPersistor;
    // True from the request for the keys until the delay is over; the test polls it to act inside
    // that gap.
    bool loading = false;

protected:
    void getExistingKeys() override
    {
        loading = true;
        // The store is the timer's context object, so the lambda is not called once the store has
        // been destroyed.
        QTimer::singleShot(80, this, [this] {
            loading = false;
            ItemPersistor::getExistingKeys();
        });
    }
};
}

class TestQueuedPersistor : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init and cleanup around each data row too, not just around each test function.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void readyWithStoredKeys();
    void readsGroupedWithinWindow();
    void readAgainWhileInFlight();
    void manyReadsSplitIntoSeveralSelects();
    void batchesWaitForSizeOrTick();
    void insertsBeforeUpdates();
    void objectsWaitWhileKeysLoad();
    void secondWriteOfQueuedKeyIsUpdate_data();
    void secondWriteOfQueuedKeyIsUpdate();
    void secondWriteOfKeyInFlightIsUpdate();
    void failedBatchOfCacheIsDropped();
    void failedBatchOfUserDataIsKept();
    void failureEndingTransactionStopsBatch_data();
    void failureEndingTransactionStopsBatch();
    void removeByKey();
    void renewKeysAfterSwitch();
    void userDataQueueSurvivesSwitch();
    void corruptDatabaseLeavesOthersWorking();
    void finishPendingWritesWritesEveryStoreKind_data();
    void finishPendingWritesWritesEveryStoreKind();
    void whenWritten_data();
    void whenWritten();
    void storeGoneMidBatchFreesTheFile_data();
    void storeGoneMidBatchFreesTheFile();

private:
    // Holds while no application prefix is set; tests that set one build the path with its
    // subfolder themselves.
    QString file(const QString& db) const { return f.docs + "/" + db + ".sqlite"; }
    // A count gives one row even for an empty table, so -1 means that the query itself gave no
    // answer. The condition is pasted into the SQL as it is, quotes included.
    int rowCount(const QString& db, const QString& where = "1=1") const
    {
        const auto rows = StorageFixture::query(file(db), "SELECT count(*) FROM items WHERE " + where);
        return rows.isEmpty() ? -1 : rows.first().first().toInt();
    }
    // The one file of that name under the documents folder.
    QString found(const QString& fileName) const
    {
        // Subfolders are searched because the place of a file depends on the application prefix.
        // An empty string means that no such file exists.
        QDirIterator it(f.docs, {fileName}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }
    StorageFixture f;
};

// Counts the failed batches (their sizes) and the commits of a store.
static void watchWrites(QueuedPersistor& store, QList<int>& failed, int& updates)
{
    // The event carries the number of items in the failed batch: a batch of five adds a single 5
    // to the list.
    store.addEventListener(PersistorEvent::WRITE_FAILED, [&failed](Event& e) {
        failed << static_cast<PersistorEvent&>(e).count();
    });
    store.addEventListener(PersistorEvent::ON_UPDATE, [&updates](Event&) { ++updates; });
}

// One batch of five items, the one at `boomAt` refused by the file's trigger.
static void saveBatchFailingAt(ItemPersistor& store, int boomAt, QList<int>& failed, int& updates)
{
    // With a size of 5 the last save of the loop fills the queue and starts the batch, so all five
    // items travel in one transaction.
    store.QUEUE_SIZE = 5;
    watchWrites(store, failed, updates);
    // A failing QVERIFY leaves this helper only; the calling test goes on. Waiting here makes the
    // items queue as inserts instead of being held for startup.
    QVERIFY(StorageFixture::waitReady(store));
    for (int i = 0; i < 5; ++i)
        store.save({QString("k%1").arg(i), i == boomAt ? "boom" : "ok", i});
}

void TestQueuedPersistor::readyWithStoredKeys()
{
    QVERIFY(StorageFixture::exec(file("app_q"), {CREATE_ITEMS, "INSERT INTO items VALUES('k1','a',1)",
                                                 "INSERT INTO items VALUES('k2','b',2)"}));
    // The handler given to the constructor receives the store itself, so the list can be compared
    // with its address.
    QList<QueuedPersistor*> handled;
    ItemPersistor store("app_q", [&](QueuedPersistor* p) { handled << p; });
    int ready = 0;
    store.addEventListener(PersistorEvent::PERSISTOR_READY, [&](Event&) { ++ready; });
    // Nothing is open yet when the constructor returns, which is why a listener added after it
    // still hears the ready event.
    QVERIFY(!store.isInit());
    QVERIFY(StorageFixture::waitReady(store));
    QCOMPARE(ready, 1);
    QCOMPARE(handled, QList<QueuedPersistor*>{&store});
    QCOMPARE(store.keysInDB(), (QSet<QString>{"k1", "k2"}));
    // Stores are registered under the database name and the table name joined by two bars.
    QCOMPARE(PersistorBase::allPersistorInstance().value("app_q||items").data(), &store);

    // A second store on the same file and table leaves the first one registered, yet shares its
    // connection object.
    ItemPersistor second("app_q");
    QVERIFY(StorageFixture::waitReady(second));
    QCOMPARE(PersistorBase::allPersistorInstance().value("app_q||items").data(), &store);
    QCOMPARE(store.sqlConnection(), second.sqlConnection());
}

void TestQueuedPersistor::readsGroupedWithinWindow()
{
    QVERIFY(StorageFixture::exec(file("app_q"), {CREATE_ITEMS, "INSERT INTO items VALUES('k1','one',1)"}));
    ItemPersistor store("app_q");
    QVERIFY(StorageFixture::waitReady(store));
    QStringList answers;
    // Makes a callback tagged with a name, held by value because the callback runs after this
    // function has returned. A null row means that no row was delivered and is noted as none.
    auto answer = [&](const QString& who) {
        return [&answers, who](const QVariantMap* row) {
            answers << who + ":" + (row ? row->value("label").toString() : QStringLiteral("none"));
        };
    };
    store.read("k1", answer("first"));
    store.read("k2", answer("k2"));
    // Reading a key that is already waiting replaces its callback: "first" is never answered, and
    // k1 keeps its place ahead of k2 and k3.
    store.read("k1", answer("second"));
    store.read("k3", answer("k3"));
    QTRY_COMPARE(answers.size(), 3);
    QCOMPARE(answers, (QStringList{"second:one", "k2:none", "k3:none"}));
    // Four calls ask for three distinct keys, and the next check shows that no other select was
    // sent.
    QCOMPARE(f.loggedCount("Selecting 3 elements"), 1);
    QCOMPARE(f.loggedCount("Selecting "), 1);
    // Leaves time for a late answer to "first", which must not come.
    QTest::qWait(60);
    QCOMPARE(answers.size(), 3);
}

void TestQueuedPersistor::readAgainWhileInFlight()
{
    QVERIFY(StorageFixture::exec(file("app_q"), {CREATE_ITEMS, "INSERT INTO items VALUES('k1','one',1)"}));
    ItemPersistor store("app_q");
    QVERIFY(StorageFixture::waitReady(store));
    QStringList answers;
    store.read("k1", [&](const QVariantMap* row) { answers << QString("first:") + (row ? "row" : "none"); });
    // Sends the waiting select at once, so the next read finds k1 already in flight rather than
    // waiting in the queue.
    store.check(true);
    store.read("k1", [&](const QVariantMap* row) { answers << QString("second:") + (row ? "row" : "none"); });
    QTRY_COMPARE(answers.size(), 2);
    // The later reader gets the row and the earlier one a null, although k1 is in the file. A null
    // answer therefore does not prove that a key is absent.
    QCOMPARE(answers, (QStringList{"first:none", "second:row"}));
}

void TestQueuedPersistor::manyReadsSplitIntoSeveralSelects()
{
    QStringList inserts{CREATE_ITEMS};
    // The step of 2 stores the even numbers alone: 600 rows for 1200 reads, so hits and misses
    // alternate within each select.
    for (int i = 0; i < 1200; i += 2)
        inserts << QString("INSERT INTO items VALUES('k%1','v',%1)").arg(i);
    QVERIFY(StorageFixture::exec(file("app_q"), inserts));
    ItemPersistor store("app_q");
    QVERIFY(StorageFixture::waitReady(store));
    int found = 0;
    int missing = 0;
    for (int i = 0; i < 1200; ++i)
        store.read(QString("k%1").arg(i), [&](const QVariantMap* row) { row ? ++found : ++missing; });
    QTRY_COMPARE(found + missing, 1200);
    QCOMPARE(found, 600);
    // Three selects for 1200 keys: reads are grouped, but not all put into one statement.
    QCOMPARE(f.loggedCount("Selecting "), 3);
}

void TestQueuedPersistor::batchesWaitForSizeOrTick()
{
    // The second value is the tick in milliseconds. 400 leaves room to see the items still waiting
    // after 100 ms.
    QueuedPersistor::setIntervals(30, 400, 10);
    ItemPersistor store("app_q");
    // The loop below saves 49 items, one short of this size, so that only the tick can write them.
    store.QUEUE_SIZE = 50;
    int updates = 0;
    store.addEventListener(PersistorEvent::ON_UPDATE, [&](Event&) { ++updates; });
    QVERIFY(StorageFixture::waitReady(store));
    for (int i = 0; i < 49; ++i)
        store.save({QString("a%1").arg(i), "x", i});
    QTest::qWait(100);
    QCOMPARE(store.queuedInsertCount(), 49);
    // Zero and not -1: the store has created the table, but no row has been written.
    QCOMPARE(rowCount("app_q"), 0);
    // The tick writes whatever waits, in one transaction.
    QTRY_COMPARE_WITH_TIMEOUT(updates, 1, 2000);
    QCOMPARE(rowCount("app_q"), 49);
    QCOMPARE(f.loggedCount("Inserting 49 elements"), 1);
    QCOMPARE(f.loggedCount("Commit successful"), 1);

    // A full queue starts its batch at once.
    QTest::qWait(30);
    // The fiftieth save starts the batch within the call itself, before any event loop runs, as
    // the check after the loop shows.
    for (int i = 0; i < 50; ++i)
        store.save({QString("b%1").arg(i), "x", i});
    QVERIFY(store.batchRunning());
    QTRY_COMPARE(updates, 2);
    QCOMPARE(rowCount("app_q"), 99);

    // flush() writes what waits.
    QTest::qWait(30);
    store.save({"c", "x", 1});
    // One item is far below the size of 50, so the batch that starts here comes from flush alone.
    store.flush();
    QVERIFY(store.batchRunning());
    QTRY_COMPARE(updates, 3);
    // One key from each of the three batches: a key counts as stored whichever way its batch was
    // started.
    QVERIFY(store.hasKey("c") && store.hasKey("a0") && store.hasKey("b49"));
}

void TestQueuedPersistor::insertsBeforeUpdates()
{
    QVERIFY(StorageFixture::exec(file("app_q"), {CREATE_ITEMS, "INSERT INTO items VALUES('old','a',1)"}));
    ItemPersistor store("app_q");
    store.QUEUE_SIZE = 2;
    QVERIFY(StorageFixture::waitReady(store));
    // The key was read from the file at startup, so this is an update. It is saved before the
    // insert on purpose, to show that the order of saving does not decide the order of writing.
    store.save({"old", "changed", 2});
    store.save({"new", "n", 1});
    store.save({"old", "changed again", 3});
    // Two writes of one key stay two entries and are not merged. They run in order, which leaves
    // the later label in the file.
    QCOMPARE(store.queuedUpdateCount(), 2);
    QTRY_VERIFY(StorageFixture::waitIdle(store));
    const QStringList starts = f.logged("ing ");
    // The text "ing " also matches lines such as "Beginning sql...", so the list is narrowed to
    // the two kinds of statement before comparing.
    QCOMPARE(starts.filter(QRegularExpression("^(Inserting|Updating)")),
             (QStringList{"Inserting 1 elements", "Updating 2 elements"}));
    QCOMPARE(StorageFixture::query(file("app_q"), "SELECT label FROM items WHERE key='old'").first().first().toString(),
             QStringLiteral("changed again"));
    QCOMPARE(rowCount("app_q"), 2);
}

void TestQueuedPersistor::objectsWaitWhileKeysLoad()
{
    QVERIFY(StorageFixture::exec(file("app_q"), {CREATE_ITEMS, "INSERT INTO items VALUES('k1','stored',1)"}));
    SlowKeysPersistor store("app_q");
    // Saved before the file is open: the store holds the object until it can tell an insert from
    // an update.
    store.save({"k1", "before open", 2});
    QTRY_VERIFY(store.loading);
    // Opening and loading the keys are separate steps. Between them the store is initialised but
    // does not know yet which keys exist.
    QVERIFY(store.isInit());
    QVERIFY(!store.keysLoaded());
    store.save({"k1", "while loading", 3});
    store.save({"k2", "new", 1});
    // Both versions of k1 are held along with k2, so nothing is merged or sorted into queues at
    // this stage.
    QCOMPARE(store.startupCount(), 3);
    QVERIFY(StorageFixture::waitReady(store));
    QTRY_VERIFY(StorageFixture::waitIdle(store));
    // Had k1 been queued as an insert before its key came back from the file, the primary key
    // would have refused it.
    QCOMPARE(f.loggedCount("UNIQUE constraint failed"), 0);
    QCOMPARE(f.loggedCount("Erreur lors de la transaction"), 0);
    // The version saved last wins, so the held objects must be replayed in the order they arrived.
    QCOMPARE(StorageFixture::query(file("app_q"), "SELECT label FROM items WHERE key='k1'").first().first().toString(),
             QStringLiteral("while loading"));
    QCOMPARE(rowCount("app_q"), 2);
}

void TestQueuedPersistor::secondWriteOfQueuedKeyIsUpdate_data()
{
    QTest::addColumn<bool>("updateIfExist");
    QTest::addColumn<QString>("label");
    QTest::newRow("update") << true << "second";
    // With updateIfExist off, a second save of a known key is ignored and the first label stays.
    QTest::newRow("dropped") << false << "first";
}

void TestQueuedPersistor::secondWriteOfQueuedKeyIsUpdate()
{
    QFETCH(bool, updateIfExist);
    QFETCH(QString, label);
    ItemPersistor store("app_q");
    store.QUEUE_SIZE = 50;
    store.updateIfExist = updateIfExist;
    QVERIFY(StorageFixture::waitReady(store));
    store.save({"k", "first", 1});
    // known also covers keys that are still queued, while hasKey waits until the row is written.
    // Deciding by hasKey here would queue a second insert of k.
    QVERIFY(store.known("k"));
    QVERIFY(!store.hasKey("k"));
    store.save({"k", "second", 2});
    QCOMPARE(store.queuedInsertCount(), 1);
    QCOMPARE(store.queuedUpdateCount(), updateIfExist ? 1 : 0);
    // A store that queues inserts itself still merges on the key.
    store.insertDirect({"k", "third", 3});
    // Still one insert for k. The label "third" is in neither expected result, so the direct
    // insert does not override what save decided.
    QCOMPARE(store.queuedInsertCount(), 1);
    store.flush();
    QTRY_VERIFY(StorageFixture::waitIdle(store));
    QCOMPARE(f.loggedCount("Erreur lors de la transaction"), 0);
    // With updates on, the insert and its update are written together, and the insert has to run
    // first for the update to find a row.
    QCOMPARE(StorageFixture::query(file("app_q"), "SELECT label FROM items").first().first().toString(), label);
    QCOMPARE(rowCount("app_q"), 1);
}

void TestQueuedPersistor::secondWriteOfKeyInFlightIsUpdate()
{
    ItemPersistor store("app_q");
    QVERIFY(StorageFixture::waitReady(store));
    // With the default queue size a single save starts a batch, as the next check confirms.
    store.save({"k", "first", 1});
    QVERIFY(store.batchRunning());
    store.save({"k", "second", 2});
    // The row is not committed yet, but its key already counts as known, so the second write waits
    // as an update for a later batch.
    QCOMPARE(store.queuedUpdateCount(), 1);
    QTRY_VERIFY(StorageFixture::waitIdle(store));
    QCOMPARE(f.loggedCount("Erreur lors de la transaction"), 0);
    QCOMPARE(StorageFixture::query(file("app_q"), "SELECT label FROM items").first().first().toString(),
             QStringLiteral("second"));
}

void TestQueuedPersistor::failedBatchOfCacheIsDropped()
{
    QVERIFY(StorageFixture::exec(file("app_q"), {CREATE_ITEMS, BOOM_TRIGGER}));
    ItemPersistor store("app_q");
    // All 50 items form one batch, with the failing one in the middle: 30 rows are inserted before
    // it and have to be undone.
    store.QUEUE_SIZE = 50;
    int updates = 0;
    int failures = 0;
    store.addEventListener(PersistorEvent::ON_UPDATE, [&](Event&) { ++updates; });
    store.addEventListener(PersistorEvent::WRITE_FAILED, [&](Event&) { ++failures; });
    QVERIFY(StorageFixture::waitReady(store));
    for (int i = 0; i < 50; ++i)
        store.save({QString("k%1").arg(i), i == 30 ? "boom" : "ok", i});
    QTRY_VERIFY(StorageFixture::waitIdle(store));
    QCOMPARE(rowCount("app_q"), 0);
    // A cache drops its batch without an event: neither the update event nor the failure event is
    // sent, and the log alone tells of it.
    QCOMPARE(updates, 0);
    QCOMPARE(failures, 0);
    // The keys of the lost items must be forgotten too. If k0 stayed known, saving it again would
    // be an update of a row that does not exist.
    QVERIFY(store.keysInDB().isEmpty());
    QVERIFY(!store.known("k0") && !store.known("k49"));
    // One failing row gives one insert error and one line for the whole transaction with the
    // number of items in it.
    QCOMPARE(f.loggedCount("Erreur lors de l'insert Abandon de la transaction", DebugMessage::ERROR), 1);
    QCOMPARE(f.loggedCount("Erreur lors de la transaction: error unknown (app_q||items, 50 élément(s))",
                           DebugMessage::ERROR),
             1);
    // The next batch runs normally.
    QTest::qWait(20);
    store.save({"k0", "ok", 0});
    store.flush();
    QTRY_COMPARE(updates, 1);
    QCOMPARE(rowCount("app_q"), 1);
}

void TestQueuedPersistor::failedBatchOfUserDataIsKept()
{
    // A tick of 300 ms is long enough to see that the failed batch rests, and short enough to wait
    // for.
    QueuedPersistor::setIntervals(30, 300, 10);
    QVERIFY(StorageFixture::exec(file("app_user"), {CREATE_ITEMS, BOOM_TRIGGER}));
    // The third argument marks the content as user data: a failed batch goes back to the queue
    // instead of being dropped.
    ItemPersistor store("app_user", {}, true);
    QList<int> failed;
    int updates = 0;
    saveBatchFailingAt(store, 3, failed, updates);
    QTRY_COMPARE(failed, QList<int>{5});
    // All five items return, not just the refused one, since the rollback undid the rows before it
    // as well.
    QCOMPARE(store.queuedInsertCount(), 5);
    QVERIFY(store.known("k0"));
    // Held until the next tick, not retried in a loop.
    store.save({"k9", "ok", 9});
    QTest::qWait(50);
    // Six items wait and the size is 5, so size alone would have started a batch. A single begin
    // in the log shows that the failure holds the queue back.
    QCOMPARE(f.loggedCount("Beginning sql..."), 1);
    QCOMPARE(store.queuedInsertCount(), 6);

    // Removes the cause of the failure through a separate connection, so that the retry at the
    // next tick can succeed.
    QVERIFY(StorageFixture::exec(file("app_user"), {"DROP TRIGGER boom"}));
    QTRY_COMPARE_WITH_TIMEOUT(updates, 1, 2000);
    // The five items kept and the one saved during the pause are written in the same commit.
    QCOMPARE(rowCount("app_user"), 6);
    QCOMPARE(StorageFixture::query(file("app_user"), "SELECT label FROM items WHERE key='k3'").first().first().toString(),
             QStringLiteral("boom"));
    // Still one entry: the successful retry reported no further failure.
    QCOMPARE(failed, QList<int>{5});
}

void TestQueuedPersistor::failureEndingTransactionStopsBatch_data()
{
    QTest::addColumn<bool>("userData");
    QTest::newRow("cache") << false;
    QTest::newRow("user data") << true;
}

// The engine itself rolls the transaction back at the third row: the rows
// sent after it must not be written outside any transaction.
void TestQueuedPersistor::failureEndingTransactionStopsBatch()
{
    QFETCH(bool, userData);
    QueuedPersistor::setIntervals(30, 300, 10);
    const QString db = userData ? "app_user" : "app_q";
    // Unlike ABORT, ROLLBACK ends the whole transaction inside SQLite. A statement sent after it
    // would commit on its own.
    QVERIFY(StorageFixture::exec(file(db), {CREATE_ITEMS, "CREATE TRIGGER boom BEFORE INSERT ON items WHEN "
                                                          "NEW.label = 'boom' BEGIN SELECT RAISE(ROLLBACK, 'boom'); END"}));
    ItemPersistor store(db, {}, userData);
    QList<int> failed;
    int updates = 0;
    // The failure hits k2, with k0 and k1 in front of it and k3 and k4 behind it.
    saveBatchFailingAt(store, 2, failed, updates);
    if (userData) {
        // User data goes back as a whole: the file stays empty and all five items wait for the
        // tick.
        QTRY_COMPARE(failed, QList<int>{5});
        QCOMPARE(rowCount(db), 0);
        QCOMPARE(store.queuedInsertCount(), 5);
        QCOMPARE(f.loggedCount("Erreur lors de la transaction: transaction perdue (app_user||items, 5 élément(s))",
                               DebugMessage::ERROR),
                 1);
        QVERIFY(StorageFixture::exec(file(db), {"DROP TRIGGER boom"}));
        QTRY_COMPARE_WITH_TIMEOUT(updates, 1, 2000);
        QCOMPARE(rowCount(db), 5);
    } else {
        // The rows in front of the failure are lost with it; those after it
        // are written by the next transaction.
        QTRY_COMPARE(updates, 1);
        QVERIFY(StorageFixture::waitIdle(store));
        // Three lost items are k0 and k1, undone by the engine, and k2, which raised the error.
        QCOMPARE(f.loggedCount("Erreur hors transaction, 3 élément(s) perdu(s) (app_q||items)", DebugMessage::ERROR), 1);
        QCOMPARE(rowCount(db), 2);
        QCOMPARE(rowCount(db, "key IN ('k3','k4')"), 2);
        // The lost keys are forgotten and the rescued ones stay known, so a new save of k0 would
        // be an insert and one of k3 an update.
        QVERIFY(!store.known("k0") && store.known("k3"));
    }
    // The statements skipped after the failure add no error of their own.
    QCOMPARE(f.loggedCount("Erreur lors de la req SQL", DebugMessage::ERROR), 1);
}

void TestQueuedPersistor::removeByKey()
{
    QVERIFY(StorageFixture::exec(file("app_q"), {CREATE_ITEMS, "INSERT INTO items VALUES('k1','a',1)"}));
    ItemPersistor store("app_q");
    QVERIFY(StorageFixture::waitReady(store));
    // An empty key is refused with a log line.
    store.removeKey("");
    QCOMPARE(f.loggedCount("Impossible de réaliser le DELETE, identifiant vide", DebugMessage::ERROR), 1);
    store.removeKey("k1");
    // The key leaves the set once the delete has been carried out, so the test has to wait for it.
    QTRY_VERIFY(!store.hasKey("k1"));
    QCOMPARE(rowCount("app_q"), 0);
    store.save({"k1", "again", 2});
    QTRY_VERIFY(store.hasKey("k1"));
    // After the removal the same key is new again: its save must be an insert, because an update
    // would change no row.
    QCOMPARE(f.loggedCount("Updating "), 0);
    QCOMPARE(rowCount("app_q"), 1);
}

void TestQueuedPersistor::renewKeysAfterSwitch()
{
    // With a prefix the files lie under its own folder, in db for normal use and in offline for
    // offline mode. Both are filled beforehand with different keys, so the key set tells which
    // file is in use.
    PersistorBase::PREFIX_APPNAME = "P";
    QDir().mkpath(f.docs + "/P/db");
    QDir().mkpath(f.docs + "/P/offline");
    QVERIFY(StorageFixture::exec(f.docs + "/P/db/app_q.sqlite", {CREATE_ITEMS, "INSERT INTO items VALUES('d1','a',1)"}));
    QVERIFY(StorageFixture::exec(f.docs + "/P/offline/app_q.sqlite",
                                 {CREATE_ITEMS, "INSERT INTO items VALUES('o1','a',1)",
                                  "INSERT INTO items VALUES('o2','b',2)"}));
    int handled = 0;
    int ready = 0;
    ItemPersistor store("app_q", [&](QueuedPersistor*) { ++handled; });
    // Keeps the save below in the queue, so that the switch finds an unwritten item and an
    // unanswered read.
    store.QUEUE_SIZE = 50;
    store.addEventListener(PersistorEvent::PERSISTOR_READY, [&](Event&) { ++ready; });
    QVERIFY(StorageFixture::waitReady(store));
    QCOMPARE(store.keysInDB(), QSet<QString>{"d1"});
    store.save({"queued", "x", 1});
    bool answered = false;
    store.read("d1", [&](const QVariantMap*) { answered = true; });

    ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
    QTRY_COMPARE(f.busy, (QStringList{"on", "off"}));
    // The ready event and the constructor's handler come a second time after a switch, so code
    // attached to them must bear being run again.
    QTRY_COMPARE(ready, 2);
    QCOMPARE(handled, 2);
    QCOMPARE(store.keysInDB(), (QSet<QString>{"o1", "o2"}));
    // The queued write belonged to the file just left. This store does not hold user data, so the
    // item is discarded and not carried over.
    QCOMPARE(store.queuedInsertCount(), 0);
    QCOMPARE(store.queuedSelectCount(), 0);
    QCOMPARE(store.sqlConnection()->filePath(), f.docs + "/P/offline/app_q.sqlite");
    QCOMPARE(f.loggedCount("Refresh des clés pour la base app_q"), 1);
    QTest::qWait(60);
    // The callback of a read dropped by the switch is not called at all, not even with null, so a
    // caller must not rely on being answered.
    QVERIFY(!answered);

    // Writes go to the new file.
    store.save({"o1", "changed", 5});
    store.flush();
    QTRY_VERIFY(StorageFixture::waitIdle(store));
    // o1 is known from the offline file, so the save becomes an update there and replaces its
    // label.
    QCOMPARE(StorageFixture::query(f.docs + "/P/offline/app_q.sqlite", "SELECT label FROM items WHERE key='o1'")
                 .first()
                 .first()
                 .toString(),
             QStringLiteral("changed"));
}

void TestQueuedPersistor::userDataQueueSurvivesSwitch()
{
    PersistorBase::PREFIX_APPNAME = "P";
    // User data in the edition database: its queue must outlive a switch that would empty the
    // queue of a cache.
    ItemPersistor store(ConnectionPool::MODIFGEOM_EDITION_DB, {}, true);
    store.QUEUE_SIZE = 50;
    QVERIFY(StorageFixture::waitReady(store));
    for (int i = 0; i < 3; ++i)
        store.save({QString("e%1").arg(i), "edit", i});
    // A batch under way when the switch closes its connection, and more behind it.
    store.flush();
    // The first three items are in a batch under way and the next two are queued behind it, so the
    // switch meets both states.
    QVERIFY(store.batchRunning());
    for (int i = 3; i < 5; ++i)
        store.save({QString("e%1").arg(i), "edit", i});
    ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
    QTRY_COMPARE(f.busy, (QStringList{"on", "off"}));
    QVERIFY(StorageFixture::waitReady(store));
    QTRY_VERIFY(StorageFixture::waitIdle(store));
    const QString path = f.docs + "/P/db/app_modifgeom_edition.sqlite";
    // The path is the one under db even in offline mode: this database does not move to the
    // offline folder.
    QCOMPARE(store.sqlConnection()->filePath(), path);
    // Five rows mean that neither the interrupted batch nor the items behind it were lost. The
    // primary key rules out doubles.
    QCOMPARE(StorageFixture::query(path, "SELECT count(*) FROM items").first().first().toInt(), 5);
}

void TestQueuedPersistor::corruptDatabaseLeavesOthersWorking()
{
    QFile bad(file("app_bad"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // A page of equal bytes without the SQLite header, which the engine rejects as not being a
    // database.
    bad.write(QByteArray(4096, '\x07'));
    bad.close();
    ItemPersistor broken("app_bad");
    ItemPersistor good("app_good");
    // The item has nowhere to go but is not lost: it is still counted among the held objects at
    // the end.
    broken.save({"k", "kept in memory", 1});
    QVERIFY(StorageFixture::waitReady(good));
    good.save({"k", "written", 1});
    QTRY_VERIFY(good.hasKey("k"));
    // The failure is reported once, and the good store has already written by then.
    QTRY_COMPARE(f.loggedCount("Impossible d'ouvrir la BDD app_bad", DebugMessage::ERROR), 1);
    QVERIFY(!broken.keysLoaded());
    QCOMPARE(broken.startupCount(), 1);
    QCOMPARE(f.loggedCount("Error message: file is not a database"), 1);
}

void TestQueuedPersistor::finishPendingWritesWritesEveryStoreKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fileName");
    // A query that gives 1 when the item of that row has reached the file.
    QTest::addColumn<QString>("written");
    // The map cache's descriptors, written just after the map appears.
    QTest::newRow("map cache descriptors") << "descriptors" << "app_application.sqlite"
                                           << "SELECT count(*) FROM file WHERE key = 'tms_descriptor'";
    QTest::newRow("tiles, below the batch size") << "tiles" << "tile_osm.sqlite"
                                                 << "SELECT count(*) FROM images WHERE key = '1_2_3'";
    QTest::newRow("a cache") << "cache" << "app_cache.sqlite" << "SELECT count(*) FROM items WHERE key = 'k1'";
    QTest::newRow("applications") << "applications" << "app_application.sqlite"
                                  << "SELECT count(*) FROM application WHERE url = 'http://srv/app'";
    QTest::newRow("offline users") << "users" << "app_application.sqlite"
                                   << "SELECT count(*) FROM users WHERE username = 'marie'";
    QTest::newRow("sheets") << "sheets" << "app_infosheet.sqlite" << "SELECT count(*) FROM Ecoles WHERE alphaj = '42'";
    QTest::newRow("pending edits") << "edits" << "app_modifgeom_edition.sqlite" << "SELECT count(*) FROM editions";
}

void TestQueuedPersistor::finishPendingWritesWritesEveryStoreKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, fileName);
    QFETCH(QString, written);
    // Runs on each way out, including the early return of a failed check, so the prefix set for
    // the users row does not leak into later rows.
    const auto restorePrefix = qScopeGuard([] { PersistorBase::PREFIX_APPNAME = QString(); });
    // No tick comes during the test: only the operation writes.
    QueuedPersistor::setIntervals(30, 3600000, 10);
    // Held by the base type, because the checks at the end are the same for each kind of store.
    std::unique_ptr<QueuedPersistor> store;
    if (kind == "tiles") {
        // Ready, holding its write until 50 wait or the tick comes.
        auto tiles = std::make_unique<FileAsyncPersistor>("tile_osm");
        // This store is ready before it gets its item, so the write sits in its queue. The other
        // kinds hold theirs from before startup.
        QVERIFY(StorageFixture::waitReady(*tiles));
        tiles->putByteArray("1_2_3", "png bytes", QImage(1, 1, QImage::Format_ARGB32));
        store = std::move(tiles);
    } else if (kind == "descriptors") {
        // The others are given their write before they have started.
        auto descriptors = std::make_unique<FilePersistor>();
        descriptors->putFile("tms_descriptor", "<TileMap/>");
        store = std::move(descriptors);
    } else if (kind == "cache") {
        auto cache = std::make_unique<ItemPersistor>("app_cache");
        cache->save({"k1", "cached", 1});
        store = std::move(cache);
    } else if (kind == "applications") {
        auto applications = std::make_unique<ApplicationPersistor>();
        ApplicationModel application;
        application.setUrl("http://srv/app");
        applications->putApplication(application);
        store = std::move(applications);
    } else if (kind == "users") {
        // Users are kept per server application.
        PersistorBase::PREFIX_APPNAME = "abc";
        // Created after the prefix has been set; the file is then searched by name, as its folder
        // depends on it.
        auto users = std::make_unique<UserPersistor>();
        users->setUser("marie", "secret", XmlAnswer::parseText("<IDENT/>"));
        store = std::move(users);
    } else if (kind == "sheets") {
        auto sheets = std::make_unique<InfoSheetAsyncPersistor>("Ecoles");
        sheets->addISMs({{"42", XmlAnswer::parseText("<INFO/>"), QDateTime::currentDateTime()}});
        store = std::move(sheets);
    } else {
        auto edits = std::make_unique<ModifGeomEditionPersistor>();
        auto edit = std::make_shared<ModifGeomEdition>();
        edit->setLayerName("Ecoles");
        edit->setAdded("a");
        edits->addMGE({edit});
        store = std::move(edits);
    }
    // Confirms that work is pending, whether queued or held for startup; without it the checks
    // below would prove nothing.
    QVERIFY(store->hasUnwrittenObjects());

    // Called on the class, not on the store, and returns true when the pending writes have been
    // carried out.
    QVERIFY(QueuedPersistor::finishPendingWrites());
    QVERIFY(!store->hasUnwrittenObjects());
    // Read at once, by a connection of the test's own: on disk before the operation returned.
    const QString path = found(fileName);
    QVERIFY2(!path.isEmpty(), qPrintable(fileName));
    const auto rows = StorageFixture::query(path, written);
    // Exactly one row: the item was written, and written once.
    QCOMPARE(rows.isEmpty() ? -1 : rows.first().first().toInt(), 1);
}

void TestQueuedPersistor::whenWritten_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("expected");
    QTest::newRow("written") << "written" << true;
    QTest::newRow("beside another store of the file") << "shared" << true;
    // A refused begin is a delay and not a failure, so the answer waits for the retry and is still
    // true.
    QTest::newRow("begin refused, written at the next tick") << "refused" << true;
    QTest::newRow("failing batch") << "boom" << false;
    QTest::newRow("file unusable") << "unusable" << false;
    QTest::newRow("nothing pending") << "idle" << true;
}

void TestQueuedPersistor::whenWritten()
{
    QFETCH(QString, situation);
    QFETCH(bool, expected);
    if (situation == "boom")
        QVERIFY(StorageFixture::exec(file("app_w"), {CREATE_ITEMS, BOOM_TRIGGER}));
    // The file has to be ruined before a store opens it. The block closes it first, so that the
    // bytes are on disk.
    if (situation == "unusable") {
        QFile bad(file("app_w"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(4096, '\x07'));
    }
    ItemPersistor store("app_w");
    // Same file but another table, so it shares the connection while its row stays out of the
    // count of items.
    ItemPersistor other("app_w", {}, false, QStringLiteral("others"));
    if (situation != "unusable") {
        QVERIFY(StorageFixture::waitReady(store));
        QVERIFY(StorageFixture::waitReady(other));
    }
    if (situation == "shared")
        // Written on the same connection, committed after the store's own batch.
        QTimer::singleShot(0, &other, [&other] { other.save({"o", "other", 1}); });
    // A transaction left open on the connection makes the store's begin fail.
    const ConnectionPtr connection = store.sqlConnection();
    if (situation == "refused") {
        // Both saves then go into one batch, whose begin meets the transaction opened on the next
        // line.
        store.QUEUE_SIZE = 2;
        connection->begin();
    }
    if (situation != "idle") {
        store.save({"a", situation == "boom" ? "boom" : "ok", 1});
        store.save({"b", "ok", 2});
    }
    if (situation == "refused") {
        // SQLite does not allow a BEGIN inside an open transaction. Once the refusal is logged,
        // the rollback clears the way for the next tick.
        QTRY_COMPARE(f.loggedCount("Impossible de commencer la transaction"), 1);
        connection->rollback();
        QTRY_COMPARE(connection->pendingOperations(), 0);
        // Nothing is in the file yet, so the two rows counted later come from the retry.
        QCOMPARE(rowCount("app_w"), 0);
    }
    // Empty means no answer yet, which has to be told apart from the answer false.
    std::optional<bool> answer;
    int rowsThen = -1;
    // True while whenWritten is still running: the callback must come after it has returned, even
    // with nothing pending.
    bool inside = true;
    store.whenWritten([&](bool written) {
        QVERIFY(!inside);
        answer = written;
        // Counted inside the callback and through a separate query, which sees committed rows
        // alone: the data must be in the file before the answer is given.
        if (situation != "unusable")
            rowsThen = rowCount("app_w");
    });
    inside = false;
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
    QCOMPARE(*answer, expected);
    if (situation == "written" || situation == "shared" || situation == "refused")
        QCOMPARE(rowsThen, 2);
    if (situation == "idle")
        QCOMPARE(rowsThen, 0);
    if (situation == "boom")
        QCOMPARE(rowsThen, 0);
}

void TestQueuedPersistor::storeGoneMidBatchFreesTheFile_data()
{
    QTest::addColumn<QString>("goneAt");
    QTest::addColumn<int>("oldRowsKept");
    // Destroyed when just the begin has been asked for, the store loses its item; once the
    // statements are sent, the row is kept. The second column is the number of old rows expected.
    QTest::newRow("begin asked") << "Beginning sql..." << 0;
    QTest::newRow("statements sent") << "Beginning sql ok" << 1;
}

// A store replaced while its batch is under way must not leave the shared
// connection in that batch: the next store of the file would wait for good.
void TestQueuedPersistor::storeGoneMidBatchFreesTheFile()
{
    QFETCH(QString, goneAt);
    QFETCH(int, oldRowsKept);
    // Held by pointer so that it can be destroyed in the middle of its batch.
    auto first = std::make_unique<ItemPersistor>("app_gone");
    QVERIFY(StorageFixture::waitReady(*first));
    first->save({"old", "before", 1});
    first->check(true);
    // The line may already be in the log after check, so the wait is entered only when it is not.
    if (f.loggedCount(goneAt) == 0)
        QVERIFY(StorageFixture::waitUntil([&] { return f.loggedCount(goneAt) > 0; }, 3000));
    // Confirms that the batch has begun but no commit has been asked for; otherwise the store
    // would not go away mid-batch.
    QCOMPARE(f.loggedCount("Commit de la transaction"), 0);
    first.reset();

    // Opens the same file again. If the old batch still held the connection, this store's write
    // would not finish and waitIdle would fail.
    ItemPersistor next("app_gone");
    QVERIFY(StorageFixture::waitReady(next));
    next.save({"new", "after", 2});
    next.check(true);
    QVERIFY(StorageFixture::waitIdle(next));
    std::optional<QString> label;
    // A missing row gives an empty label, which fails the comparison, while no answer at all fails
    // the wait.
    next.read("new", [&](const QVariantMap* row) { label = row ? row->value("label").toString() : QString(); });
    QVERIFY(StorageFixture::waitUntil([&] { return label.has_value(); }, 3000));
    QCOMPARE(*label, QStringLiteral("after"));
    QCOMPARE(rowCount("app_gone", "key = 'new'"), 1);
    // Ties the fate of the old row to the moment of destruction: 0 after the begin alone, 1 after
    // the statements.
    QCOMPARE(rowCount("app_gone", "key = 'old'"), oldRowsKept);
}

QTEST_MAIN(TestQueuedPersistor)
#include "tst_QueuedPersistor.moc"
