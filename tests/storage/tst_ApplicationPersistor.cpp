/*
 * Checks the application store against a real SQLite file in a temporary folder. A typical test
 * builds the store, waits until its keys are loaded, starts a write and lets the event loop run
 * until the handler has counted up, then reads the result back through the store or through a
 * separate connection. The last two tests build the master instead, to check how it creates its
 * three stores and what a refused permission leaves behind.
 */
#include "StorageTestSupport.h"

#include "storage/stores/ApplicationPersistor.h"
#include "storage/stores/ApplicationPersistorMaster.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/UserPersistor.h"

namespace {
// The id is left as the model's default, which is -1 as knownUrlWritesNothing() shows.
ApplicationModel app(const QString& url, const QString& name = "Carte")
{
    ApplicationModel model;
    model.setUrl(url);
    model.setName(name);
    return model;
}

const QString CREATE_APPLICATION = QStringLiteral("CREATE TABLE application (id INTEGER PRIMARY KEY, url CHAR, name CHAR)");
}

// Qt Test calls init() and cleanup() around each test function and each data row, so every case
// starts with an empty folder and reset shared pools.
class TestApplicationPersistor : public QObject {
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void idsOfNewApplications_data();
    void idsOfNewApplications();
    void newIdAfterDelete();
    void twoNewApplicationsInARowGetTwoIds();
    void knownUrlWritesNothing();
    void listReadBack();
    void updateAndDelete();
    void masterCreatesStoresInTurn();
    void masterWithoutPermission();

private:
    // Valid only after setUp(), which chooses the documents folder. The file name is the store's
    // dbName() with ".sqlite" added.
    QString file() const { return f.docs + "/app_application.sqlite"; }
    static QList<int> read(ApplicationPersistor& store)
    {
        // Turns the asynchronous read into a plain call by running the event loop until the
        // callback has come. An answer without a list and an answer with an empty one both give an
        // empty result.
        QList<int> ids;
        bool done = false;
        store.getApplications([&](const std::optional<QList<ApplicationModel>>& list) {
            done = true;
            if (list)
                for (const ApplicationModel& m : *list)
                    ids << m.id();
        });
        // On a time-out the impossible id -99 is added, so that a missing answer cannot pass for
        // an empty list.
        if (!QTest::qWaitFor([&] { return done; }, 3000))
            ids << -99;
        return ids;
    }
    StorageFixture f;
};

void TestApplicationPersistor::idsOfNewApplications_data()
{
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<int>("next");
    QTest::newRow("empty list") << QList<int>{} << 1;
    // The next id follows the highest one stored: 1, 2 and 5 give 6, and the gap at 3 is not
    // filled.
    QTest::newRow("1, 2 and 5") << QList<int>{1, 2, 5} << 6;
}

void TestApplicationPersistor::idsOfNewApplications()
{
    QFETCH(QList<int>, stored);
    QFETCH(int, next);
    QStringList statements{CREATE_APPLICATION};
    for (int id : stored)
        statements << QString("INSERT INTO application VALUES(%1, 'http://h/%1', 'a')").arg(id);
    // The rows are written before the store is built, so that they are already there when it loads
    // its keys.
    QVERIFY(StorageFixture::exec(file(), statements));
    ApplicationPersistor store;
    QCOMPARE(store.dbName(), QStringLiteral("app_application"));
    QVERIFY(StorageFixture::waitReady(store));
    ApplicationModel model = app("http://new/");
    int handled = 0;
    store.putApplication(model, [&] { ++handled; });
    // The event loop has not run since the call, so this shows that putApplication() sets the id
    // in the caller's model at once, ahead of the handler.
    QCOMPARE(model.id(), next);
    QTRY_COMPARE(handled, 1);
    QVERIFY(store.hasKey(QString::number(next)));
    // A connection of the test's own reads the row, which proves that it reached the file and not
    // just the store's key cache.
    const auto rows = StorageFixture::query(file(), QString("SELECT url, name FROM application WHERE id = %1").arg(next));
    QCOMPARE(rows.value(0), (QVariantList{"http://new/", "Carte"}));
}

void TestApplicationPersistor::newIdAfterDelete()
{
    ApplicationPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    for (const char* url : {"http://a", "http://b", "http://c"}) {
        ApplicationModel model = app(url);
        int handled = 0;
        store.putApplication(model, [&] { ++handled; });
        // Waiting inside the loop stores the applications one by one, and keeps the captured
        // counter alive until its handler has run.
        QTRY_COMPARE(handled, 1);
    }
    QCOMPARE(read(store), (QList<int>{1, 2, 3}));
    int deleted = 0;
    store.deleteApplication(2, [&] { ++deleted; });
    QTRY_COMPARE(deleted, 1);
    QVERIFY(!store.hasKey("2"));
    ApplicationModel model = app("http://d");
    int handled = 0;
    store.putApplication(model, [&] { ++handled; });
    // The freed id 2 is not given out again while 3 is still stored: the new application gets 4.
    QCOMPARE(model.id(), 4);
    QTRY_COMPARE(handled, 1);
    QCOMPARE(read(store), (QList<int>{1, 3, 4}));
}

void TestApplicationPersistor::twoNewApplicationsInARowGetTwoIds()
{
    ApplicationPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    ApplicationModel first = app("http://one");
    ApplicationModel second = app("http://two");
    QStringList handled;
    store.putApplication(first, [&] { handled << "one"; });
    // The second call comes before the event loop can report the first as written, so its id must
    // already take the pending application into account.
    store.putApplication(second, [&] { handled << "two"; });
    QCOMPARE(first.id(), 1);
    QCOMPARE(second.id(), 2);
    // Each handler once, after the commit that wrote its own application.
    QTRY_COMPARE(handled.size(), 2);
    QCOMPARE(handled, (QStringList{"one", "two"}));
    QCOMPARE(read(store), (QList<int>{1, 2}));
}

void TestApplicationPersistor::knownUrlWritesNothing()
{
    ApplicationPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    ApplicationModel first = app("http://srv/app");
    int handled = 0;
    store.putApplication(first, [&] { ++handled; });
    QTRY_COMPARE(handled, 1);
    QCOMPARE(read(store), QList<int>{1});

    // Same text: nothing written, handler at once, even with another name.
    ApplicationModel again = app("http://srv/app", "Autre nom");
    store.putApplication(again, [&] { ++handled; });
    // Compared without waiting: for a known URL the handler runs inside the call itself.
    QCOMPARE(handled, 2);
    // The model keeps -1, so a caller does not learn the id of the application already stored
    // under that URL.
    QCOMPARE(again.id(), -1);
    QVERIFY(!store.batchRunning());
    QCOMPARE(store.queuedInsertCount() + store.queuedUpdateCount(), 0);

    // A final "/" or another letter case is another application.
    for (const char* url : {"http://srv/app/", "http://SRV/app"}) {
        ApplicationModel other = app(url);
        store.putApplication(other, [&] { ++handled; });
        QVERIFY(other.id() > 1);
    }
    // Two handlers have run before the loop and two come from it, which makes 4.
    QTRY_COMPARE(handled, 4);
    QCOMPARE(read(store), (QList<int>{1, 2, 3}));

    // Once every application is deleted and the empty list read, a former URL is stored again.
    for (int id : {1, 2, 3})
        store.deleteApplication(id);
    // These deletions have no handler, so the emptied key cache is the sign that they are done.
    QTRY_COMPARE(store.keysInDB().size(), 0);
    QCOMPARE(read(store), QList<int>{});
    ApplicationModel back = app("http://srv/app");
    store.putApplication(back, [&] { ++handled; });
    QTRY_COMPARE(handled, 5);
    // With nothing left in the table, numbering starts again at 1.
    QCOMPARE(back.id(), 1);
    QCOMPARE(read(store), QList<int>{1});
}

void TestApplicationPersistor::listReadBack()
{
    QVERIFY(StorageFixture::exec(file(), {CREATE_APPLICATION, "INSERT INTO application VALUES(3, 'http://x', 'Élodie')",
                                          "INSERT INTO application VALUES(1, 'http://y', 'Y')"}));
    ApplicationPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    // Kept as an optional so that an answer without a list can be told from an empty list.
    std::optional<QList<ApplicationModel>> list;
    bool done = false;
    store.getApplications([&](const std::optional<QList<ApplicationModel>>& l) {
        list = l;
        done = true;
    });
    QTRY_VERIFY(done);
    QVERIFY(list);
    QCOMPARE(list->size(), 2);
    QSet<QString> names;
    for (const ApplicationModel& m : *list)
        names << QString::number(m.id()) + m.url() + m.name();
    QCOMPARE(names, (QSet<QString>{"3http://xÉlodie", "1http://yY"}));
    QCOMPARE(store.applicationsLastRead().size(), 2);
}

void TestApplicationPersistor::updateAndDelete()
{
    ApplicationPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    ApplicationModel model = app("http://u", "Avant");
    int handled = 0;
    store.putApplication(model, [&] { ++handled; });
    QTRY_COMPARE(handled, 1);

    // A model never stored: nothing at all, not even the handler.
    ApplicationModel unsaved = app("http://v");
    store.updateApplication(unsaved, [&] { ++handled; });
    // A call that must not happen gives nothing to wait for, so the event loop simply runs for a
    // while before the counter is checked.
    QTest::qWait(50);
    QCOMPARE(handled, 1);

    model.setName("Après");
    store.updateApplication(model, [&] { ++handled; });
    QTRY_COMPARE(handled, 2);
    QCOMPARE(StorageFixture::query(file(), "SELECT name FROM application WHERE id = 1").first().first().toString(),
             QStringLiteral("Après"));

    // An id missing from the key cache is inserted.
    ApplicationModel seven = app("http://seven");
    // The id is set by hand and no row has it, so this update has to end in an insertion.
    seven.setId(7);
    store.updateApplication(seven, [&] { ++handled; });
    QTRY_COMPARE(handled, 3);
    QVERIFY(store.hasKey("7"));

    // Deleting without handler; deleting an id that is not there still answers.
    store.deleteApplication(1);
    QTRY_VERIFY(!store.hasKey("1"));
    store.deleteApplication(42, [&] { ++handled; });
    QTRY_COMPARE(handled, 4);
    // Application 1 is deleted and 42 never existed, which leaves only application 7.
    QCOMPARE(StorageFixture::query(file(), "SELECT count(*) FROM application").first().first().toInt(), 1);
}

void TestApplicationPersistor::masterCreatesStoresInTurn()
{
    ApplicationPersistorMaster master;
    // No store exists right after construction; the master creates them once the event loop runs.
    QVERIFY(!master.applicationPersistor());
    QTRY_VERIFY(master.applicationPersistor());
    QTRY_VERIFY(master.isComplete());
    // Completion implies that the file store's keys are loaded, so this is checked at once, while
    // the user store's keys may still need the wait below.
    QVERIFY(master.filePersistor()->keysLoaded());
    QTRY_VERIFY(master.userPersistor()->keysLoaded());
    // One connection, one file, for all three.
    const ConnectionPtr connection = master.applicationPersistor()->sqlConnection();
    // Shared pointers compare by address, so this demands the very same connection object, not
    // merely one to the same file.
    QCOMPARE(master.filePersistor()->sqlConnection(), connection);
    QCOMPARE(master.userPersistor()->sqlConnection(), connection);
    QCOMPARE(connection->filePath(), file());
    const auto tables = StorageFixture::query(file(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    QCOMPARE(tables, (QList<QVariantList>{{"application"}, {"file"}, {"users"}}));
}

void TestApplicationPersistor::masterWithoutPermission()
{
    std::function<void(bool)> answer;
    // The callback is kept instead of being called, which lets the test choose when to answer.
    // That it is set on the next line shows the constructor itself asks.
    ApplicationPersistorMaster master([&](std::function<void(bool)> a) { answer = a; });
    QVERIFY(answer);
    answer(false);
    // A later answer changes nothing: the master does not ask again.
    answer(true);
    QTest::qWait(50);
    QVERIFY(!master.applicationPersistor());
    QVERIFY(!master.filePersistor());
    QVERIFY(!master.userPersistor());
    // The refusal must also keep the database file from being created.
    QVERIFY(!QFile::exists(file()));
}

QTEST_MAIN(TestApplicationPersistor)
#include "tst_ApplicationPersistor.moc"
