/*
 * Checks the SQLite stores for pending photos, for local copies of server files and for stored
 * file lists. Writes and reads are asynchronous: the tests add photos, wait until a store is ready
 * or idle, and read the rows back through loadAll or look at the file directly with SQL. The
 * pending store keeps one file whatever the work mode, while the storage stores open the folder of
 * the current mode. Tests that need an existing file write it before they create the store.
 */
#include "../storage/StorageTestSupport.h"

#include "plugins/multimedia/MultimediaListPersistor.h"
#include "plugins/multimedia/MultimediaPersistor.h"
#include "plugins/multimedia/MultimediaStoragePersistor.h"

namespace {
// Width and height are set to the unknown marker, which is -1 and differs from the 0 of a freshly
// built entity.
MultimediaPersitorEntity photo(const QString& mkey, const QByteArray& bytes, const QString& hash = QString())
{
    MultimediaPersitorEntity entity(mkey, bytes);
    entity.hash = hash;
    entity.w = MultimediaPersitorEntity::UNKNOWN_SIZE;
    entity.h = MultimediaPersitorEntity::UNKNOWN_SIZE;
    return entity;
}

// Turns the asynchronous read into a direct one by waiting for the callback. No fields given means
// whole rows. If no answer comes, the test is marked as failed and the list comes back empty.
QList<MultimediaPersitorEntity> loadAll(MultimediaPersistor& store, const QStringList& fields = {})
{
    QList<MultimediaPersitorEntity> out;
    bool answered = false;
    store.loadMPEs(
        [&](const QList<MultimediaPersitorEntity>& list) {
            out = list;
            answered = true;
        },
        fields);
    // On failure the macro does a plain return, which would not compile in a function that returns
    // a list; the lambda takes that return instead.
    [&] { QTRY_VERIFY(answered); }();
    return out;
}
}

class tst_MultimediaPersistor : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        // This name is the folder under the documents directory in which the stores put their
        // files, so it must be set before a test creates one.
        PersistorBase::PREFIX_APPNAME = QStringLiteral("0123abcd");
    }
    void cleanup() { f.tearDown(); }

    void tableOfPendingPhotos();
    void photosGivenBeforeReadyAndDuringAWriteEachGetARow();
    void partialReadLeavesOtherFieldsEmpty();
    void readAskedBeforeReadyIsAnswered();
    void readSeesThePhotosGivenBeforeIt();
    void removeTakesOnlyItsRowAndAlwaysAnswers();
    void photoStoredOfflineIsStillThereOnline();
    void damagedPendingFileIsMovedAsideAndPhotosGoOn();
    void storageStoresOpenTheWorkModeFolder();
    void storedListParses_data();
    void storedListParses();
    void sendingStateIsKeptAlsoInAnOlderFile();

private:
    // The path holds in both work modes, as the pending store does not move to the offline folder.
    QString pendingFile() const { return f.docs + QStringLiteral("/0123abcd/db/app_multimedia.sqlite"); }

    StorageFixture f;
};

void tst_MultimediaPersistor::tableOfPendingPhotos()
{
    const MultimediaPersitorEntity fresh;
    QCOMPARE(fresh.key, -1);
    QVERIFY(fresh.mkey.isNull() && fresh.hash.isNull() && fresh.bytes.isNull());
    // The constructor stamps the current time; five seconds of slack keep a slow run from failing.
    QVERIFY(qAbs(fresh.date.secsTo(QDateTime::currentDateTime())) < 5);
    QCOMPARE(fresh.w, 0);

    MultimediaPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    QCOMPARE(store.dbName(), QStringLiteral("app_multimedia"));
    QVERIFY(store.holdsUserData());
    // The third value is the primary key flag, so "key:INTEGER:1" is the key column and the others
    // end in 0. The order counts too: sent comes last.
    const auto columns = StorageFixture::query(pendingFile(), "SELECT name, type, pk FROM pragma_table_info('images')");
    QStringList described;
    for (const QVariantList& c : columns)
        described << c.at(0).toString() + ":" + c.at(1).toString() + ":" + c.at(2).toString();
    QCOMPARE(described, (QStringList{"key:INTEGER:1", "date:DATETIME:0", "hash:TEXT:0", "mkey:TEXT:0",
                                     "bytes:BLOB:0", "w:INTEGER:0", "h:INTEGER:0", "sent:TEXT:0"}));
    // The column listing does not tell whether the key is autoincrement, so the stored CREATE
    // statement is read instead.
    const QString sql = StorageFixture::query(pendingFile(), "SELECT sql FROM sqlite_master WHERE name = 'images'")
                            .value(0)
                            .value(0)
                            .toString();
    QVERIFY2(sql.contains("autoincrement", Qt::CaseInsensitive), qPrintable(sql));
}

// A photo must never be lost or merged, whatever the store is doing when it arrives. Two pairs
// share a folder key, which is therefore not unique.
void tst_MultimediaPersistor::photosGivenBeforeReadyAndDuringAWriteEachGetARow()
{
    MultimediaPersistor store;
    // Given while the store opens, then two more while the first write runs.
    store.addMPE(photo("D:\\mm\\Arbres\\12", "one"));
    store.addMPE(photo("D:\\mm\\Arbres\\12", "two"));
    QVERIFY(StorageFixture::waitReady(store));
    store.addMPE(photo("/data/mm/Arbres/12", "three", "hash-3"));
    store.addMPE(photo("/data/mm/Arbres/12", "four"));
    QVERIFY(StorageFixture::waitIdle(store));

    const auto all = loadAll(store);
    QCOMPARE(all.size(), 4);
    QStringList bytes;
    for (const auto& e : all)
        bytes << QString::fromLatin1(e.bytes);
    // Rows come back in the order the photos were given, across both batches, and the generated
    // keys rise with it.
    QCOMPARE(bytes, (QStringList{"one", "two", "three", "four"}));
    QVERIFY(all.at(0).key < all.at(1).key && all.at(1).key < all.at(2).key);
    QCOMPARE(all.at(2).hash, QStringLiteral("hash-3"));
    // A photo without a hash reads back as null, not as an empty text.
    QVERIFY(all.at(3).hash.isNull());
    QCOMPARE(all.at(0).mkey, QStringLiteral("D:\\mm\\Arbres\\12"));
    QCOMPARE(all.at(0).w, -1);
    QCOMPARE(all.at(0).h, -1);
    QVERIFY(all.at(0).date.isValid());
}

// Asks for two columns only, so the large image bytes need not be read.
void tst_MultimediaPersistor::partialReadLeavesOtherFieldsEmpty()
{
    MultimediaPersistor store;
    store.addMPE(photo("Arbres/12", "bytes", "h1"));
    QVERIFY(StorageFixture::waitReady(store));
    QVERIFY(StorageFixture::waitIdle(store));
    const auto some = loadAll(store, {MultimediaPersistor::FIELD_HASH, MultimediaPersistor::FIELD_MULTIMEDIA_KEY});
    QCOMPARE(some.size(), 1);
    QCOMPARE(some.first().hash, QStringLiteral("h1"));
    QCOMPARE(some.first().mkey, QStringLiteral("Arbres/12"));
    // Fields that were not asked for do not keep the constructor's defaults: the key is 0 here and
    // not -1, and the date is invalid instead of now. Such a key must not be used to remove a row.
    QCOMPARE(some.first().key, 0);
    QCOMPARE(some.first().w, 0);
    QCOMPARE(some.first().h, 0);
    QVERIFY(some.first().bytes.isNull());
    QVERIFY(!some.first().date.isValid());
}

void tst_MultimediaPersistor::readAskedBeforeReadyIsAnswered()
{
    {
        // The inner block ends the first store, and the pool reset then drops its connections, so
        // the second store has to open the file anew.
        MultimediaPersistor first;
        first.addMPE(photo("Arbres/1", "x"));
        QVERIFY(StorageFixture::waitReady(first));
        QVERIFY(StorageFixture::waitIdle(first));
    }
    ConnectionPool::getInstance()->reset();
    MultimediaPersistor store;
    // Proves that the read below really is asked before the store is open.
    QVERIFY(!store.isInit());
    int answers = 0;
    int rows = -1;
    store.loadMPEs([&](const QList<MultimediaPersitorEntity>& list) {
        ++answers;
        rows = int(list.size());
    });
    QTRY_COMPARE(answers, 1);
    QCOMPARE(rows, 1);
}

// No wait for ready or idle stands between adding and reading: the store itself must run the read
// after the writes asked before it.
void tst_MultimediaPersistor::readSeesThePhotosGivenBeforeIt()
{
    MultimediaPersistor store;
    // Before the store is ready, then while it writes.
    store.addMPE(photo("a", "1"));
    QCOMPARE(loadAll(store).size(), 1);
    store.addMPE(photo("b", "2"));
    QCOMPARE(loadAll(store).size(), 2);
}

void tst_MultimediaPersistor::removeTakesOnlyItsRowAndAlwaysAnswers()
{
    MultimediaPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    store.addMPE(photo("a", "1"));
    store.addMPE(photo("b", "2"));
    QVERIFY(StorageFixture::waitIdle(store));
    const auto all = loadAll(store);
    QCOMPARE(all.size(), 2);
    QVERIFY(store.hasKey(QString::number(all.first().key)));

    int answered = 0;
    store.removeMPE(all.first().key, [&] { ++answered; });
    QTRY_COMPARE(answered, 1);
    QVERIFY(!store.hasKey(QString::number(all.first().key)));
    // No row has this key. The callback must still come, or a caller waiting for it would hang.
    store.removeMPE(9999, [&] { ++answered; });
    QTRY_COMPARE(answered, 2);
    const auto left = loadAll(store);
    QCOMPARE(left.size(), 1);
    // The counter runs on through the test, so each further delete is expected to raise it by one.
    QCOMPARE(left.first().mkey, QStringLiteral("b"));

    // Asked while a write batch runs, the delete waits for its end.
    store.addMPE(photo("c", "3"));
    store.removeMPE(left.first().key, [&] { ++answered; });
    QTRY_COMPARE(answered, 3);
    QVERIFY(StorageFixture::waitIdle(store));
    // Row b is gone and c is there, so the delete took only its own row and the running write was
    // not disturbed.
    const auto last = loadAll(store);
    QCOMPARE(last.size(), 1);
    QCOMPARE(last.first().mkey, QStringLiteral("c"));
}

// A photo taken offline must not stay behind when the application goes online again.
void tst_MultimediaPersistor::photoStoredOfflineIsStillThereOnline()
{
    MultimediaPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    int ready = 0;
    // Added after the first ready event, so it counts only the mode switches: 1 after going
    // offline, 2 after coming back.
    store.addEventListener(PersistorEvent::PERSISTOR_READY, [&](Event&) { ++ready; });
    ConnectionPool* pool = ConnectionPool::getInstance();
    pool->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
    QTRY_COMPARE(ready, 1);
    store.addMPE(photo("D:\\mm\\Arbres\\12", "offline photo"));
    // The write has to end before the mode changes again, as the photo is looked for right after
    // the switch.
    QVERIFY(StorageFixture::waitIdle(store));
    pool->switchAsyncConnectionsToMode(ConnectionPool::ONLINE);
    QTRY_COMPARE(ready, 2);
    const auto all = loadAll(store);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().bytes, QByteArray("offline photo"));
    QVERIFY(QFileInfo::exists(pendingFile()));
    QVERIFY(!QFileInfo::exists(f.docs + "/0123abcd/offline/app_multimedia.sqlite"));
}

void tst_MultimediaPersistor::damagedPendingFileIsMovedAsideAndPhotosGoOn()
{
    QDir().mkpath(QFileInfo(pendingFile()).path());
    QFile file(pendingFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // These bytes lack the SQLite header, so the file exists but cannot be opened as a database.
    file.write(QByteArray(8192, 'x'));
    file.close();

    MultimediaPersistor store;
    // Given before the damage is found; the photo has to wait and end up in the new file that
    // replaces the damaged one.
    store.addMPE(photo("Arbres/12", "after damage"));
    QVERIFY(StorageFixture::waitReady(store));
    QVERIFY(StorageFixture::waitIdle(store));
    // Only the start is compared, as the name may go on after the suffix.
    QVERIFY(store.movedAsidePath().startsWith(pendingFile() + ConnectionPool::DAMAGED_FILE_SUFFIX));
    QVERIFY(QFileInfo::exists(store.movedAsidePath()));
    QCOMPARE(f.alerts.size(), 1);
    QVERIFY(f.alerts.first().contains(MultimediaPersistor::DAMAGED_FILE_DESCRIPTION));
    const auto all = loadAll(store);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().bytes, QByteArray("after damage"));
}

// Fills an offline file by hand and reads it through both stores, which share that one file:
// images holds the copies and images_list the XML lists.
void tst_MultimediaPersistor::storageStoresOpenTheWorkModeFolder()
{
    // The offline download brings the files; the application only reads them.
    const QString offline = f.docs + "/0123abcd/offline/app_multimedia_storage.sqlite";
    QDir().mkpath(QFileInfo(offline).path());
    QVERIFY(StorageFixture::exec(
        offline, {"CREATE TABLE images (key INTEGER PRIMARY KEY AUTOINCREMENT, date DATETIME, hash TEXT, mkey TEXT, "
                  "bytes BLOB, w INTEGER, h INTEGER)",
                  "INSERT INTO images (mkey, bytes, w, h) VALUES ('/data/mm/Ecoles/3/plan.jpg', X'FFD8FFD9', 4, 3)",
                  "CREATE TABLE images_list (key TEXT PRIMARY KEY, xml XML)",
                  "INSERT INTO images_list VALUES ('Ecoles/3', '<RESPONSE><IMAGE id=\"1\"/></RESPONSE>')"}));
    // The mode must be set before the stores are built, because it decides which folder they open.
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    // The name passed in has no effect: the database name checked below stays the same.
    MultimediaStoragePersistor storage(QStringLiteral("ignored"));
    MultimediaListPersistor lists(QStringLiteral("ignored"));
    QCOMPARE(storage.dbName(), QStringLiteral("app_multimedia_storage"));
    QVERIFY(!storage.holdsUserData());
    const auto files = loadAll(storage);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first().mkey, QStringLiteral("/data/mm/Ecoles/3/plan.jpg"));
    // The blob literal X'FFD8FFD9' stands for four raw bytes, which must come back unchanged and
    // not as text.
    QCOMPARE(files.first().bytes, QByteArray("\xFF\xD8\xFF\xD9"));
    QCOMPARE(files.first().w, 4);

    bool answered = false;
    XmlAnswer list;
    lists.getList(QStringLiteral("Ecoles/3"), [&](const XmlAnswer& answer) {
        list = answer;
        answered = true;
    });
    QTRY_VERIFY(answered);
    QCOMPARE(list.localName(), QStringLiteral("RESPONSE"));
    QCOMPARE(QString::fromUtf8(list.root().child("IMAGE").attribute("id").value()), QStringLiteral("1"));

    // A key whose text tries to reach other rows is one bound value.
    answered = false;
    // Filled with something first, so that a null list afterwards can only come from the callback.
    list = XmlAnswer::fromText(QStringLiteral("not reset"));
    // Pasted into the SQL text, this key would make the condition true for each row and return the
    // Ecoles/3 list. As a bound value it matches nothing.
    lists.getList(QStringLiteral("x' OR '1'='1"), [&](const XmlAnswer& answer) {
        list = answer;
        answered = true;
    });
    QTRY_VERIFY(answered);
    QVERIFY(list.isNull());
    // Offline, no file may appear in the online folder as a side effect.
    QVERIFY(!QFileInfo::exists(f.docs + "/0123abcd/db/app_multimedia_storage.sqlite"));
    // The mode is a process-wide static, so the tests that follow would otherwise start offline.
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
}

void tst_MultimediaPersistor::storedListParses_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("parses");
    // The accented letter shows whether the text keeps its encoding from the database through the
    // parser.
    const QString body = QStringLiteral("<RESPONSE><IMAGE id=\"é1\"/></RESPONSE>");
    QTest::newRow("with declaration") << MultimediaListPersistor::XML_DECLARATION + body << true;
    QTest::newRow("without declaration") << body << true;
    QTest::newRow("not xml") << QStringLiteral("no list here") << false;
    QTest::newRow("broken") << QStringLiteral("<RESPONSE><IMAGE></RESPONSE") << false;
}

void tst_MultimediaPersistor::storedListParses()
{
    QFETCH(QString, stored);
    QFETCH(bool, parses);
    MultimediaListPersistor lists;
    // Opening the store creates the images_list table, which the insert below needs.
    QVERIFY(StorageFixture::waitReady(lists));
    const QString file = f.docs + "/0123abcd/db/app_multimedia_storage.sqlite";
    // Quotes are doubled for the SQL literal. The replacement works on a copy, since it changes
    // the string in place.
    QVERIFY(StorageFixture::exec(file, {"INSERT INTO images_list VALUES ('Classes/7', '" + QString(stored).replace("'", "''") + "')"}));
    bool answered = false;
    XmlAnswer list;
    lists.getList(QStringLiteral("Classes/7"), [&](const XmlAnswer& answer) {
        list = answer;
        answered = true;
    });
    QTRY_VERIFY(answered);
    // Text that cannot be parsed still gets an answer, one that is not XML, so the caller is not
    // left waiting.
    QCOMPARE(list.isXml(), parses);
    if (parses)
        QCOMPARE(QString::fromUtf8(list.root().child("IMAGE").attribute("id").value()), QStringLiteral("é1"));
}

// The table is created without the sent column. Opening the store has to add it and keep the
// waiting photo, whose sending state is then null.
void tst_MultimediaPersistor::sendingStateIsKeptAlsoInAnOlderFile()
{
    // A file from before the sending state was kept, with a photo waiting.
    QDir().mkpath(QFileInfo(pendingFile()).path());
    QVERIFY(StorageFixture::exec(
        pendingFile(),
        {"CREATE TABLE images (key INTEGER PRIMARY KEY AUTOINCREMENT, date DATETIME, hash TEXT, mkey TEXT, "
         "bytes BLOB, w INTEGER, h INTEGER)",
         "INSERT INTO images (mkey, hash, bytes, w, h) VALUES ('D:\\mm\\Arbres\\12', 'h1', X'FFD8FFD9', -1, -1)"}));
    MultimediaPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    auto all = loadAll(store);
    QCOMPARE(all.size(), 1);
    QVERIFY(all.first().sent.isNull());
    QCOMPARE(all.first().bytes, QByteArray("\xFF\xD8\xFF\xD9"));

    bool written = false;
    bool ok = false;
    // The state is stored as plain text and must come back letter for letter; the callback tells
    // whether the write succeeded.
    store.setSent(all.first().key, QStringLiteral("{\"filesName\":\"12_1\"}"), [&](bool done) {
        ok = done;
        written = true;
    });
    QTRY_VERIFY(written);
    QVERIFY(ok);
    // A new photo after the upgrade shows that inserts work on the extended table, and that the
    // state was set on the first row only.
    store.addMPE(photo("D:\\mm\\Arbres\\13", "new one"));
    QVERIFY(StorageFixture::waitIdle(store));
    all = loadAll(store);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(0).sent, QStringLiteral("{\"filesName\":\"12_1\"}"));
    QCOMPARE(all.at(0).mkey, QStringLiteral("D:\\mm\\Arbres\\12"));
    QVERIFY(all.at(1).sent.isNull());
}

QTEST_MAIN(tst_MultimediaPersistor)
#include "tst_MultimediaPersistor.moc"
