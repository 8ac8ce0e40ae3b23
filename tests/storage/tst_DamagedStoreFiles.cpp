/*
 * Checks how the stores behave when their SQLite file is damaged, either before they open it or
 * while they run. The helpers build files with precisely placed damage: not a database at all, a
 * whole schema over ruined tables, or a single bad page that only certain reads reach. Each test
 * then starts one or more stores on such a file and follows the outcome: a cache is deleted and
 * recreated, user data is moved aside under a new name with an alert, and a file outside the
 * application's folders is left alone. In each case waiting reads must be answered once, pending
 * writes must not be lost, and replacement or retry must not loop. Since the stores work through
 * the event loop, the tests poll with QTRY macros.
 */
#include "GeometryTestSupport.h"

#include "storage/stores/ApplicationPersistorMaster.h"
#include "storage/stores/ApplicationPersistor.h"
#include "storage/stores/FileAsyncPersistor.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/GeometryRow.h"
#include "storage/stores/LayerPersistorManager.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/POIPersistor.h"
#include "storage/stores/POIPersistorMaster.h"
#include "storage/stores/SelectionLayerPersistorManager.h"
#include "storage/stores/UserPersistor.h"

namespace {
// The content lacks SQLite's header, so the file is refused as a database. It is the same at every
// call, which lets tests compare a kept copy byte for byte.
QByteArray garbage()
{
    QByteArray bytes(8192, '\x5a');
    bytes.prepend("this file is damaged");
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // WriteOnly truncates an existing file, so the helper can also damage a database a store has
    // just created. A short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file reads as empty, which cannot be mistaken for the non-empty contents the tests
    // compare with.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A database whose schema page is whole while its tables' pages are
// overwritten: it opens and lists its tables; only reading a table or an
// integrity check finds the damage.
bool writeDatabaseWithDamagedPages(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    // The page size has to be set before the first table is created, as SQLite fixes it when it
    // writes the file. The offsets below rely on 4096.
    QStringList fill{"PRAGMA page_size=4096", "CREATE TABLE items (key TEXT PRIMARY KEY, label TEXT, count INTEGER)",
                     "CREATE TABLE others (key TEXT PRIMARY KEY, label TEXT, count INTEGER)", "BEGIN"};
    // 400 rows of over 200 characters take some 80 KB, or about 20 pages, well above the four
    // pages demanded below.
    for (int i = 0; i < 400; ++i)
        fill << QStringLiteral("INSERT INTO items VALUES('k%1','%2',%1)").arg(i).arg(QString(200, QChar('a' + i % 26)));
    fill << "COMMIT";
    if (!StorageFixture::exec(path, fill))
        return false;
    QFile file(path);
    // Seeking to 4096 skips page 1, which holds the file header and the list of tables.
    if (!file.open(QIODevice::ReadWrite) || file.size() < 4 * 4096 || !file.seek(4096))
        return false;
    // The length stays the same and only the content changes, so the page count in the header
    // still agrees with the file.
    return file.write(QByteArray(int(file.size()) - 4096, '\x5a')) == file.size() - 4096;
}

// 201 applications, the name of the 34th long enough to spill into pages of
// its own (the pages `isSpilledName` finds).
bool writeApplicationsWithSpilledRow(const QString& path)
{
    QStringList fill{"CREATE TABLE application (id INTEGER PRIMARY KEY, url CHAR, name CHAR)", "BEGIN"};
    // Row 34 gets 20000 characters, more than a page holds, so SQLite moves most of its name to
    // overflow pages. The id is the row's own key and is read without following them.
    for (int id = 1; id <= 201; ++id)
        fill << QStringLiteral("INSERT INTO application VALUES(%1, 'http://srv/%1', '%2')")
                    .arg(id)
                    .arg(id == 34 ? QString(20000, 'Z') : QStringLiteral("Carte %1").arg(id));
    fill << "COMMIT";
    return StorageFixture::exec(path, fill);
}

bool isSpilledName(int, const QByteArray& page)
{
    // An overflow page starts with the 4-byte number of the next page, so its content begins at
    // offset 4. Testing for 64 letters there leaves out the table page that holds the start of the
    // name further in.
    return page.mid(4, 64) == QByteArray(64, 'Z');
}

// The same with the spilled pages damaged: the ids still read, the full rows
// stop after the 33rd.
bool writeApplicationsWithDamagedRow(const QString& path)
{
    // Requiring at least one damaged page makes the helper fail if no page matches, rather than
    // let a test run on a whole file.
    return writeApplicationsWithSpilledRow(path) && StorageFixture::damagePages(path, isSpilledName) > 0;
}

// Flips the first byte of the first page (page 1 left whole) for which
// `which` holds, leaving the rest of the file as it was.
bool flipFirstByteOfPage(const QString& path, const StorageFixture::PageTest& which)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return false;
    // Bytes 16 and 17 of the header hold the page size, high byte first: 0x10 0x00 gives 4096. The
    // quint8 casts keep a byte above 0x7f from being sign-extended.
    const int pageSize = (quint8(header.at(16)) << 8) | quint8(header.at(17));
    // Pages are numbered from 1, so page 2 starts at one page size. The loop starts there to keep
    // the header and the schema whole.
    for (int number = 2; qint64(number) * pageSize <= file.size(); ++number) {
        const qint64 at = qint64(number - 1) * pageSize;
        if (!file.seek(at))
            return false;
        const QByteArray page = file.read(pageSize);
        if (!which(number, page))
            continue;
        // XOR with 0xff is sure to change the byte. On an overflow page it is the high byte of the
        // next page's number, so 0x00 becomes 0xff and the link points far beyond the end of the
        // file.
        const char flipped = char(page.at(0) ^ 0xff);
        // Reading the page moved the file position on, hence the second seek before the write.
        return file.seek(at) && file.write(&flipped, 1) == 1;
    }
    return false;
}

// Tiles whose bytes name them, over several pages, and the key list row; the
// page holding tile `damaged` is overwritten. The key index stays whole.
bool writeTilesWithDamagedTile(const QString& path, int count, int damaged)
{
    QDir().mkpath(QFileInfo(path).path());
    QStringList fill{"CREATE TABLE images (key TEXT PRIMARY KEY, bytes BLOB, w INTEGER, h INTEGER)", "BEGIN"};
    QStringList keys;
    for (int i = 0; i < count; ++i) {
        keys << QStringLiteral("t_%1").arg(i);
        // The number is padded to four digits and enclosed in hyphens, so the marker "TILE-0007-"
        // fits tile 7 alone and not 70 or 17.
        fill << QStringLiteral("INSERT INTO images VALUES('t_%1', CAST('TILE-%2-%3' AS BLOB), 1, 1)")
                    .arg(i)
                    .arg(i, 4, 10, QChar('0'))
                    .arg(QString(300, 'x'));
    }
    // The KEY_CACHE row lists the keys joined by commas, itself last, so the store can load its
    // keys without reading the tiles.
    fill << "INSERT INTO images VALUES('KEY_CACHE', CAST('" + keys.join(',') + ",KEY_CACHE' AS BLOB), 0, 0)"
         << "COMMIT";
    // A tile is far smaller than a page, so its marker lies on one page. Exactly one damaged page
    // is demanded; the other pages of tiles stay readable.
    return StorageFixture::exec(path, fill)
           && StorageFixture::damagePages(
                  path,
                  StorageFixture::pagesHolding(QStringLiteral("TILE-%1-").arg(damaged, 4, 10, QChar('0')).toLatin1()))
                  == 1;
}

// Items whose rows are overwritten while their key index is whole: the keys
// load, no row can be added.
bool writeItemsWithDamagedRows(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QStringList fill{"CREATE TABLE items (key TEXT PRIMARY KEY, label TEXT, count INTEGER)", "BEGIN"};
    for (int i = 0; i < 100; ++i)
        fill << QStringLiteral("INSERT INTO items VALUES('k%1', 'LABEL-%2', %1)").arg(i).arg(QString(200, 'x'));
    fill << "COMMIT";
    // The index on key holds keys and row numbers but no labels. Searching for "LABEL-" therefore
    // finds the table's pages and spares the index.
    return StorageFixture::exec(path, fill)
           && StorageFixture::damagePages(path, StorageFixture::pagesHolding("LABEL-")) > 0;
}

// Items of data the user cannot recreate: a damaged file is kept beside.
class KeptItems : public ItemPersistor {
public:
    // The policy is set in the constructor, so it is in place before the test lets the event loop
    // run and any damage is reported.
    explicit KeptItems(const QString& dbName) : ItemPersistor(dbName, {}, true)
    {
        setDamagedFilePolicy(DamagedFilePolicy::MoveAside);
    }
};

// The same, with the file checked at every opening.
class CheckedItems : public KeptItems {
public:
    // Needed for files such as those of writeDatabaseWithDamagedPages(), which open without error
    // and show their damage only to an integrity check.
    explicit CheckedItems(const QString& dbName) : KeptItems(dbName) { setChecksIntegrityAtOpening(true); }
};

// Returns bare file names. A side file moved along with its database has the suffix in its name
// too and counts as a copy of its own.
QStringList damagedCopies(const QString& folder)
{
    return QDir(folder).entryList({"*" + ConnectionPool::DAMAGED_FILE_SUFFIX + "*"}, QDir::Files);
}
}

// Each case starts on the fixture's folders with the prefix "abc". Tests of the application list
// clear the prefix, because that database lies directly in the documents root.
class TestDamagedStoreFiles : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        PersistorBase::PREFIX_APPNAME = "abc";
    }
    void cleanup()
    {
        // The available offline layers are held by the class, not by an instance, so they would
        // otherwise carry over to the next test.
        LayerPersistorManager::resetAvailableOfflineLayers();
        f.tearDown();
    }

    void cacheIsRebuilt();
    void storesSharingTheFileAllStart();
    void applicationDatabaseIsKeptAside();
    void offlineFolderFileIsKeptAside();
    void removableStorageFileIsLeftAlone();
    void keptCopyTakesItsSideFilesAndTheUserIsTold();
    void fileDamagedAgainIsNotReplacedInALoop();
    void storesOnACheckedFileAllRestartOnTheNewOne();
    void listCutShortByADamagedPageIsAnError();
    void cacheDamagedAtRunTimeIsRebuilt();
    void applicationDatabaseDamagedAtRunTimeIsKeptAside();
    void applicationAddedAfterRunTimeDamageIsKept_data();
    void applicationAddedAfterRunTimeDamageIsKept();
    void batchFailingOnADamagedFileIsWrittenToTheNewOne();
    void batchFailingOnADamagedFileLeftInPlaceIsNotRetriedForEver();
    void geometryLoadsAnswerOnADamagedFile_data();
    void geometryLoadsAnswerOnADamagedFile();
    void readsOfAStoreThatCannotStartAreAnswered();

private:
    StorageFixture f;
};

// The opening fails, the file is deleted and the store becomes ready on an empty one at the same
// path. The final write and read show that the new file works, not merely that it exists.
void TestDamagedStoreFiles::cacheIsRebuilt()
{
    const QString path = f.docs + "/abc/db/tile_osm.sqlite";
    QVERIFY(writeFile(path, garbage()));
    // A journal left beside the damaged file must not reach the new one.
    QVERIFY(writeFile(path + "-journal", garbage()));
    FileAsyncPersistor store("tile_osm");
    QVERIFY(StorageFixture::waitReady(store));
    QCOMPARE(f.loggedCount("BDD tile_osm endommagée, supprimée et recréée vide", DebugMessage::ERROR), 1);
    QVERIFY(!QFile::exists(path + "-journal"));
    // Tiles are a cache, so no copy is set aside.
    QVERIFY(damagedCopies(f.docs + "/abc/db").isEmpty());
    store.putByteArray("1_2_3", "png bytes", QImage(1, 1, QImage::Format_ARGB32));
    QVERIFY(StorageFixture::waitIdle(store));
    QCOMPARE(StorageFixture::query(path, "SELECT count(*) FROM images WHERE key = '1_2_3'").first().first().toInt(), 1);
}

void TestDamagedStoreFiles::storesSharingTheFileAllStart()
{
    QVERIFY(writeFile(f.docs + "/abc/db/app_poi.sqlite", garbage()));
    POIPersistor first("one", "one");
    POIPersistor second("two", "two");
    QVERIFY(StorageFixture::waitReady(first));
    QVERIFY(StorageFixture::waitReady(second));
    // Both stores meet the same damage, but the file may be replaced just once. A second
    // replacement would wipe out the table the first store had created on the new file.
    QCOMPARE(first.sqlConnection(), second.sqlConnection());
    QCOMPARE(f.loggedCount("endommagée", DebugMessage::ERROR), 1);
    const auto tables = StorageFixture::query(f.docs + "/abc/db/app_poi.sqlite",
                                              "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    // Both tables are there, so the store that did not trigger the replacement has also set itself
    // up again.
    QCOMPARE(tables, (QList<QVariantList>{{"one"}, {"two"}}));
}

void TestDamagedStoreFiles::applicationDatabaseIsKeptAside()
{
    // The application list and the offline users are the user's: the file is kept.
    PersistorBase::PREFIX_APPNAME = QString();
    const QString path = f.docs + "/app_application.sqlite";
    QVERIFY(writeFile(path, garbage()));
    // The master runs several stores on this one file, and each has to come up on the replacement.
    ApplicationPersistorMaster master;
    QTRY_VERIFY(master.isComplete());
    QTRY_VERIFY(master.userPersistor()->keysLoaded());
    const QStringList copies = damagedCopies(f.docs);
    QCOMPARE(copies.size(), 1);
    QVERIFY(copies.first().startsWith("app_application.sqlite.damaged-"));
    QCOMPARE(readFile(f.docs + "/" + copies.first()), garbage());
    QCOMPARE(f.loggedCount("mise de côté sous " + f.docs + "/" + copies.first(), DebugMessage::ERROR), 1);
    // The alert names both the original file and the copy, so the user can find the old data.
    QCOMPARE(f.alerts, QStringList{QueuedPersistor::DATABASE_MOVED_ASIDE_MESSAGE.arg("app_application.sqlite",
                                                                                     copies.first())});

    ApplicationModel model;
    model.setUrl("http://srv/app");
    int handled = 0;
    master.applicationPersistor()->putApplication(model, [&] { ++handled; });
    // The handler count shows that the write completed on the new file; the query then reads it
    // back independently of the store.
    QTRY_COMPARE(handled, 1);
    QCOMPARE(StorageFixture::query(path, "SELECT url FROM application").first().first().toString(),
             QStringLiteral("http://srv/app"));
}

void TestDamagedStoreFiles::offlineFolderFileIsKeptAside()
{
    // A downloaded package that cannot be read is kept, even for a cache.
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    const QString folder = f.docs + "/abc/offline";
    QVERIFY(writeFile(folder + "/app_poi.sqlite", garbage()));
    POIPersistor store("pts", "pts");
    QVERIFY(StorageFixture::waitReady(store));
    QCOMPARE(store.sqlConnection()->filePath(), folder + "/app_poi.sqlite");
    // The same kind of store has its damaged file deleted in the "db" folder, see
    // storesSharingTheFileAllStart(). Here the folder decides, not the store's own policy.
    const QStringList copies = damagedCopies(folder);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readFile(folder + "/" + copies.first()), garbage());
}

void TestDamagedStoreFiles::removableStorageFileIsLeftAlone()
{
    // The external_sd folder lies below the documents root but counts as removable storage,
    // outside the application's own folders.
    const QString path = f.docs + "/external_sd/tile_osm.sqlite";
    QVERIFY(writeFile(path, garbage()));
    FileAsyncPersistor store("tile_osm");
    QTRY_COMPARE(f.loggedCount("hors des dossiers de l'application, laissé en place : " + path, DebugMessage::ERROR), 1);
    // Leaves time for something that must not happen: a late start of the store or a change to the
    // file.
    QTest::qWait(50);
    QVERIFY(!store.keysLoaded());
    QCOMPARE(readFile(path), garbage());
    // The store does not fall back on a new file in its usual folder, which would hide the one on
    // the card.
    QVERIFY(!QFile::exists(f.docs + "/abc/db/tile_osm.sqlite"));
}

void TestDamagedStoreFiles::keptCopyTakesItsSideFilesAndTheUserIsTold()
{
    const QString path = f.docs + "/abc/db/app_modifgeom_edition.sqlite";
    QVERIFY(writeFile(path, garbage()));
    // The engine itself drops an unreadable journal when it opens the file; a
    // shared-memory file is left for the store to take along.
    QVERIFY(writeFile(path + "-shm", "left by a crash"));
    ModifGeomEditionPersistor store;
    QString movedTo;
    // For this event errorText() carries the full path of the copy rather than an error. The
    // listener is added before the event loop runs, so the event cannot be missed.
    store.addEventListener(PersistorEvent::DATABASE_MOVED_ASIDE,
                           [&](Event& e) { movedTo = static_cast<PersistorEvent&>(e).errorText(); });
    QVERIFY(StorageFixture::waitReady(store));
    // Two entries: the database and its "-shm" file.
    QCOMPARE(damagedCopies(f.docs + "/abc/db").size(), 2);
    QCOMPARE(readFile(movedTo), garbage());
    // The side file is renamed after the copy, since SQLite finds side files by the database's
    // name plus a suffix. Left at the old path, it would be taken for the new database's.
    QCOMPARE(readFile(movedTo + "-shm"), QByteArray("left by a crash"));
    QVERIFY(!QFile::exists(path + "-shm"));
    QCOMPARE(f.alerts, QStringList{QueuedPersistor::DATABASE_MOVED_ASIDE_MESSAGE.arg(
                           ModifGeomEditionPersistor::DAMAGED_FILE_DESCRIPTION, QFileInfo(movedTo).fileName())});
    // Spells out the whole sentence, so a change to the template or to the description shows up
    // here as well.
    QCOMPARE(f.alerts.first(),
             "Le fichier des modifications en attente était endommagé. Il a été mis de côté sous le nom "
                 + QFileInfo(movedTo).fileName() + " et un fichier vide a été créé à sa place.");
}

// The listener damages the new file at the very moment the store is told of the move. The store
// must give up after this one replacement; moving the file again would repeat the cycle endlessly
// and fill the folder with copies.
void TestDamagedStoreFiles::fileDamagedAgainIsNotReplacedInALoop()
{
    const QString path = f.docs + "/abc/db/app_modifgeom_edition.sqlite";
    QVERIFY(writeFile(path, garbage()));
    ModifGeomEditionPersistor store;
    int moved = 0;
    // Damaged again before the store could start on the new file.
    store.addEventListener(PersistorEvent::DATABASE_MOVED_ASIDE, [&](Event&) {
        ++moved;
        writeFile(path, garbage());
    });
    QTRY_COMPARE(f.loggedCount("La BDD app_modifgeom_edition reste inutilisable", DebugMessage::ERROR), 1);
    QTest::qWait(50);
    QCOMPARE(moved, 1);
    QVERIFY(!store.keysLoaded());
    // One copy from the first replacement; the second damaged file stays where it is.
    QCOMPARE(damagedCopies(f.docs + "/abc/db").size(), 1);
    QCOMPARE(readFile(path), garbage());
}

void TestDamagedStoreFiles::storesOnACheckedFileAllRestartOnTheNewOne()
{
    const QString path = f.docs + "/abc/db/app_items.sqlite";
    QVERIFY(writeDatabaseWithDamagedPages(path));
    // Read before any store opens the file, so that the copy can be compared with its exact bytes.
    const QByteArray damaged = readFile(path);
    CheckedItems checked("app_items");
    // Not checked itself: it opens the damaged file, then moves to the new one.
    ItemPersistor other("app_items", {}, false, "others");
    QVERIFY(StorageFixture::waitReady(checked));
    // Loaded keys alone would not do, since this store could have loaded them from the damaged
    // file. Sharing the checked store's connection proves that it has moved.
    QTRY_VERIFY(other.keysLoaded() && other.sqlConnection() == checked.sqlConnection());
    QCOMPARE(readFile(checked.movedAsidePath()), damaged);
    // Two stores were affected, but the user is told once per file.
    QCOMPARE(f.alerts.size(), 1);
    other.save({"o1", "after", 1});
    checked.save({"c1", "after", 2});
    QVERIFY(StorageFixture::waitIdle(other));
    QVERIFY(StorageFixture::waitIdle(checked));
    // UNION ALL yields the rows of others before those of items, hence "o1" first.
    QCOMPARE(StorageFixture::query(path, "SELECT key FROM others UNION ALL SELECT key FROM items"),
             (QList<QVariantList>{{"o1"}, {"c1"}}));
    QCOMPARE(StorageFixture::query(path, "PRAGMA integrity_check").first().first().toString(), QStringLiteral("ok"));
}

void TestDamagedStoreFiles::listCutShortByADamagedPageIsAnError()
{
    PersistorBase::PREFIX_APPNAME = QString();
    QVERIFY(writeApplicationsWithDamagedRow(f.docs + "/app_application.sqlite"));
    ApplicationPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    // The ids read in full, as they do not touch the damaged overflow pages. The store therefore
    // starts normally and the damage waits for the first read of whole rows.
    QCOMPARE(store.keysInDB().size(), 201);
    int answers = 0;
    std::optional<QList<ApplicationModel>> list;
    // An empty optional means that the read failed, which the caller must be able to tell from a
    // list with no applications in it.
    store.getApplications([&](const std::optional<QList<ApplicationModel>>& got) {
        ++answers;
        list = got;
    });
    QTRY_COMPARE(answers, 1);
    // Not the 33 applications read before the damage, as if they were all.
    QVERIFY2(!list, qPrintable(QString::number(list ? list->size() : 0)));
    // The rows read before the error must not be remembered either, or a later use of the last
    // list would show a part as the whole.
    QVERIFY(store.applicationsLastRead().isEmpty());
    QCOMPARE(f.loggedCount("database disk image is malformed(Unable to fetch row)", DebugMessage::ERROR), 1);
}

void TestDamagedStoreFiles::cacheDamagedAtRunTimeIsRebuilt()
{
    const QString path = f.docs + "/abc/db/tile_osm.sqlite";
    QVERIFY(writeTilesWithDamagedTile(path, 60, 7));
    FileAsyncPersistor store("tile_osm");
    QVERIFY(StorageFixture::waitReady(store));
    // The key is known although its tile cannot be read, so the request goes to the file and meets
    // the bad page there.
    QVERIFY(store.hasKey("t_7"));
    int answers = 0;
    // Starts as a non-null text, so that the null key of a failed answer differs from no answer at
    // all.
    QString key("unset");
    store.getFile("t_7", [&](const QString& k, const QByteArray&, const QImage&) {
        ++answers;
        key = k;
    });
    QTRY_COMPARE(answers, 1);
    QVERIFY(key.isNull());
    // A cache starts again on an empty file, without a word to the user.
    QTRY_COMPARE(f.loggedCount("BDD tile_osm endommagée, supprimée et recréée vide", DebugMessage::ERROR), 1);
    // The missing "t_0" matters: keysLoaded() could still be true from the damaged file, whereas a
    // forgotten key shows that the store has restarted on the empty one.
    QTRY_VERIFY(store.keysLoaded() && !store.hasKey("t_0"));
    QVERIFY(damagedCopies(f.docs + "/abc/db").isEmpty());
    QVERIFY(f.alerts.isEmpty());
    store.putByteArray("1_2_3", "png bytes", QImage(1, 1, QImage::Format_ARGB32));
    QVERIFY(StorageFixture::waitIdle(store));
    QCOMPARE(StorageFixture::query(path, "SELECT count(*) FROM images WHERE key = '1_2_3'").first().first().toInt(), 1);
    QCOMPARE(StorageFixture::query(path, "PRAGMA integrity_check").first().first().toString(), QStringLiteral("ok"));
}

void TestDamagedStoreFiles::applicationDatabaseDamagedAtRunTimeIsKeptAside()
{
    PersistorBase::PREFIX_APPNAME = QString();
    const QString path = f.docs + "/app_application.sqlite";
    QVERIFY(writeApplicationsWithDamagedRow(path));
    ApplicationPersistorMaster master;
    QTRY_VERIFY(master.isComplete());
    QTRY_VERIFY(master.userPersistor()->keysLoaded());
    // Taken after the stores have started but before the failing read, so it is the state the copy
    // must preserve.
    const QByteArray damaged = readFile(path);
    QVERIFY(damagedCopies(f.docs).isEmpty());

    int answers = 0;
    // A failed answer adds 1 and a list adds 100, so a total of 1 means exactly one answer, and a
    // failed one.
    master.applicationPersistor()->getApplications(
        [&](const std::optional<QList<ApplicationModel>>& list) { answers += list ? 100 : 1; });
    QTRY_COMPARE(answers, 1);
    QTRY_COMPARE(damagedCopies(f.docs).size(), 1);
    const QString copy = damagedCopies(f.docs).first();
    QCOMPARE(readFile(f.docs + "/" + copy), damaged);
    QCOMPARE(f.alerts, QStringList{QueuedPersistor::DATABASE_MOVED_ASIDE_MESSAGE.arg("app_application.sqlite", copy)});
    // The three stores of the file start again on the new one.
    const QList<QueuedPersistor*> stores{master.applicationPersistor(), master.filePersistor(), master.userPersistor()};
    // Each store is waited for in turn, as they restart through the event loop. An old connection
    // would still be set but closed, hence the test on isClosed().
    for (QueuedPersistor* store : stores)
        QTRY_VERIFY(store->keysLoaded() && store->sqlConnection() && !store->sqlConnection()->isClosed());
    QCOMPARE(stores.at(1)->sqlConnection(), stores.at(0)->sqlConnection());
    QCOMPARE(stores.at(2)->sqlConnection(), stores.at(0)->sqlConnection());

    ApplicationModel model;
    model.setUrl("http://srv/new");
    int handled = 0;
    master.applicationPersistor()->putApplication(model, [&] { ++handled; });
    QTRY_COMPARE(handled, 1);
    // The id is 1 because numbering starts afresh in the empty file; in the old one, with 201
    // applications, it would have been 202.
    QCOMPARE(StorageFixture::query(path, "SELECT id, url FROM application"),
             (QList<QVariantList>{{1, "http://srv/new"}}));
}

void TestDamagedStoreFiles::applicationAddedAfterRunTimeDamageIsKept_data()
{
    QTest::addColumn<bool>("fromTheAnswer");
    QTest::newRow("added once the list has answered") << false;
    QTest::newRow("added by the list's handler") << true;
}

// Covers the time between the failed read and the replacement of the file. An application added
// then must end up in the new file, whether it comes from inside the answer's handler or just
// after it.
void TestDamagedStoreFiles::applicationAddedAfterRunTimeDamageIsKept()
{
    QFETCH(bool, fromTheAnswer);
    PersistorBase::PREFIX_APPNAME = QString();
    const QString path = f.docs + "/app_application.sqlite";
    // The spilled pages of the 34th name are out of the ids' read.
    QVERIFY(writeApplicationsWithSpilledRow(path));
    {
        // The master lives in an inner scope so that its stores are gone before the pool is reset
        // and the file is opened again.
        ApplicationPersistorMaster master;
        QTRY_VERIFY(master.isComplete());
        QTRY_VERIFY(master.userPersistor()->keysLoaded());
        ApplicationPersistor* store = master.applicationPersistor();
        QCOMPARE(store->keysInDB().size(), 201);
        // One byte of the file changes on disk while the store is open: the
        // link from the first spilled page to the next.
        QVERIFY(flipFirstByteOfPage(path, isSpilledName));

        ApplicationModel model;
        model.setUrl("http://srv/new");
        model.setName("Nouvelle carte");
        int answers = 0;
        int handled = 0;
        store->getApplications([&](const std::optional<QList<ApplicationModel>>& list) {
            answers += list ? 100 : 1;
            if (fromTheAnswer)
                store->putApplication(model, [&] { ++handled; });
        });
        QTRY_COMPARE(answers, 1);
        // The read has failed by now, but the file need not have been replaced yet, so the
        // addition may still be queued for the old one.
        if (!fromTheAnswer)
            store->putApplication(model, [&] { ++handled; });
        QTRY_COMPARE(damagedCopies(f.docs).size(), 1);
        QTRY_COMPARE(handled, 1);
        // Lets pending writes finish before the scope ends and the stores are destroyed.
        QVERIFY(StorageFixture::waitIdle(*store));
        QCOMPARE(f.loggedCount("BDD app_application endommagée en cours d'utilisation", DebugMessage::ERROR), 1);
    }
    // The next start reads it back.
    ConnectionPool::getInstance()->reset();
    ApplicationPersistor reopened;
    QVERIFY(StorageFixture::waitReady(reopened));
    std::optional<QList<ApplicationModel>> list;
    int answers = 0;
    reopened.getApplications([&](const std::optional<QList<ApplicationModel>>& got) {
        ++answers;
        list = got;
    });
    QTRY_COMPARE(answers, 1);
    QVERIFY(list);
    // Just the application added: the 201 old ones went with the copy, and the new one was not
    // written twice.
    QCOMPARE(list->size(), 1);
    QCOMPARE(list->first().url(), QStringLiteral("http://srv/new"));
    QCOMPARE(list->first().name(), QStringLiteral("Nouvelle carte"));
}

void TestDamagedStoreFiles::batchFailingOnADamagedFileIsWrittenToTheNewOne()
{
    const QString folder = f.docs + "/abc/db";
    const QString path = folder + "/app_items.sqlite";
    QVERIFY(writeItemsWithDamagedRows(path));
    KeptItems store("app_items");
    QVERIFY(StorageFixture::waitReady(store));
    // The 100 keys come from the whole index, so the store starts without noticing the damaged
    // rows.
    QCOMPARE(store.keysInDB().size(), 100);
    // Both items are queued and then fail against the damaged table. The store has to keep them
    // through the replacement and write them again.
    store.save({"new1", "entered", 1});
    store.save({"new2", "entered", 2});
    QTRY_COMPARE(damagedCopies(folder).size(), 1);
    // What the user entered reaches the new file.
    QTRY_COMPARE(StorageFixture::query(path, "SELECT key, label FROM items ORDER BY key"),
                 (QList<QVariantList>{{"new1", "entered"}, {"new2", "entered"}}));
    QCOMPARE(f.alerts, QStringList{QueuedPersistor::DATABASE_MOVED_ASIDE_MESSAGE.arg("app_items.sqlite",
                                                                                     damagedCopies(folder).first())});
    // The 100 old keys are forgotten along with the old file; otherwise the store would claim
    // items that the new one lacks.
    QCOMPARE(store.keysInDB(), (QSet<QString>{"new1", "new2"}));
}

void TestDamagedStoreFiles::batchFailingOnADamagedFileLeftInPlaceIsNotRetriedForEver()
{
    // On removable storage even the policy of moving files aside does not apply, so the store has
    // no new file to write to.
    const QString path = f.docs + "/external_sd/app_items.sqlite";
    QVERIFY(writeItemsWithDamagedRows(path));
    const QByteArray damaged = readFile(path);
    KeptItems store("app_items");
    QVERIFY(StorageFixture::waitReady(store));
    int failed = 0;
    store.addEventListener(PersistorEvent::PERSISTOR_FAILED, [&](Event&) { ++failed; });
    store.save({"new1", "entered", 1});
    QTRY_COMPARE(failed, 1);
    // Taken after the failure, as the baseline: any further attempt to write would begin another
    // transaction and raise the count.
    const int begun = f.loggedCount("Beginning sql...");
    // Several write ticks: nothing more is tried on that file.
    QTest::qWait(3 * QueuedPersistor::insertUpdateTimerInterval());
    QCOMPARE(f.loggedCount("Beginning sql..."), begun);
    QCOMPARE(failed, 1);
    // Kept in memory, and the user is told so.
    QCOMPARE(store.queuedInsertCount() + store.startupCount(), 1);
    QCOMPARE(f.alerts, QStringList{QueuedPersistor::DATABASE_UNAVAILABLE_MESSAGE.arg("app_items.sqlite")});
    QCOMPARE(readFile(path), damaged);
}

// Crosses three kinds of geometry store with a file that can be replaced and one that cannot. An
// editable layer answers with no features and no error in both cases.
void TestDamagedStoreFiles::geometryLoadsAnswerOnADamagedFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<bool>("error");
    // Rebuilt, an offline layer or a selection has no table: its read fails.
    QTest::newRow("offline layer, rebuilt") << "layer" << false << true;
    QTest::newRow("offline layer, on removable storage") << "layer" << true << true;
    QTest::newRow("selection, rebuilt") << "selection" << false << true;
    QTest::newRow("selection, on removable storage") << "selection" << true << true;
    QTest::newRow("editable layer, rebuilt") << "editable" << false << false;
    QTest::newRow("editable layer, on removable storage") << "editable" << true << true;
}

void TestDamagedStoreFiles::geometryLoadsAnswerOnADamagedFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, removable);
    QFETCH(bool, error);
    const QString db = kind == "layer"       ? LayerPersistor::DATABASE_NAME
                       : kind == "selection" ? QStringLiteral("selection_parcelles")
                                             : ModifGeomPersistor::DATABASE_NAME;
    // The selection's file goes into "offline" although the mode is online, because that is where
    // the pool looks for an asynchronous selection.
    const QString folder
        = removable ? f.docs + "/external_sd" : f.docs + "/abc/" + (kind == "selection" ? "offline" : "db");
    QVERIFY(writeFile(folder + "/" + db + ".sqlite", garbage()));
    LayerPersistorManager layers;
    SelectionLayerPersistorManager selections;
    ModifGeomPersistorManager editable;
    LoadAnswer answer;
    if (kind == "layer")
        layers.loadFeatures("parcelles", answer.handler());
    else if (kind == "selection")
        selections.loadFeatures("selection_parcelles", answer.handler());
    else
        editable.loadFeatures("parcelles", answer.handler());
    // The load is asked for before the store has met the damage. It must still be answered,
    // otherwise the caller would wait for ever.
    QTRY_COMPARE(answer.calls, 1);
    QVERIFY(answer.features.isEmpty());
    QCOMPARE(answer.error.isEmpty(), !error);
    // Where the user waits on an editable layer, the message of an empty extent.
    QCOMPARE(f.loggedCount("toast not shown: " + ModifGeomPersistor::NO_FEATURE_MESSAGE), kind == "editable" ? 1 : 0);
    // Gives a second answer time to arrive, for instance from a retry; the count must stay at 1.
    QTest::qWait(50);
    QCOMPARE(answer.calls, 1);
}

void TestDamagedStoreFiles::readsOfAStoreThatCannotStartAreAnswered()
{
    QVERIFY(writeFile(f.docs + "/external_sd/tile_osm.sqlite", garbage()));
    QVERIFY(writeFile(f.docs + "/external_sd/app_poi.sqlite", garbage()));
    FileAsyncPersistor tiles("tile_osm");
    QString failure;
    tiles.addEventListener(PersistorEvent::PERSISTOR_FAILED,
                           [&](Event& e) { failure = static_cast<PersistorEvent&>(e).errorText(); });
    QStringList keys;
    // A failed read answers with a null key. It is noted as "none", so the list shows how many
    // answers came and that each was a failure.
    auto record = [&](const QString& key, const QByteArray&, const QImage&) { keys << (key.isNull() ? "none" : key); };
    // This read is queued before the failure is known and the next one is made after it. The first
    // must be released when the store gives up, the second answered at once or soon after rather
    // than queued for a start that never comes.
    tiles.getFile("1_2_3", record);
    QTRY_VERIFY(!failure.isEmpty());
    tiles.getFile("1_2_4", record);
    QTRY_COMPARE(keys, (QStringList{"none", "none"}));
    QVERIFY(tiles.isUnavailable());

    POIPersistorMaster pois;
    int answers = 0;
    pois.getPOI("Écoles", MapExtent(10, 0, 10, 0), {},
                [&](const QString&, const MapExtent&, const std::shared_ptr<SearchResults>& results) {
                    // Adds 1 only for a result object that exists and is empty; a null pointer or
                    // any found point would add 100.
                    answers += results && results->content().isEmpty() ? 1 : 100;
                });
    QTRY_COMPARE(answers, 1);
    // The outer optional tells whether the answer has come, the inner one whether it holds rows. A
    // failed query leaves the outer one set and the inner one empty.
    std::optional<std::optional<SQLResult>> suggestions;
    pois.getSuggestions("Écoles", "rue", [&](const std::optional<SQLResult>& rows) { suggestions = rows; });
    QTRY_VERIFY(suggestions);
    QVERIFY(!suggestions->has_value());
}

QTEST_MAIN(TestDamagedStoreFiles)
#include "tst_DamagedStoreFiles.moc"
