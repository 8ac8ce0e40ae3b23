#include "StorageTestSupport.h"

#include "storage/ApplicationPersistorMaster.h"
#include "storage/ApplicationPersistor.h"
#include "storage/FileAsyncPersistor.h"
#include "storage/FilePersistor.h"
#include "storage/POIPersistor.h"
#include "storage/UserPersistor.h"

namespace {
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
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList damagedCopies(const QString& folder)
{
    return QDir(folder).entryList({"*.damaged-*"}, QDir::Files);
}
}

class TestDamagedStoreFiles : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        PersistorBase::PREFIX_APPNAME = "abc";
    }
    void cleanup() { f.tearDown(); }

    void cacheIsRebuilt();
    void storesSharingTheFileAllStart();
    void applicationDatabaseIsKeptAside();
    void offlineFolderFileIsKeptAside();
    void removableStorageFileIsLeftAlone();

private:
    StorageFixture f;
};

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
    QCOMPARE(first.sqlConnection(), second.sqlConnection());
    QCOMPARE(f.loggedCount("endommagée", DebugMessage::ERROR), 1);
    const auto tables = StorageFixture::query(f.docs + "/abc/db/app_poi.sqlite",
                                              "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    QCOMPARE(tables, (QList<QVariantList>{{"one"}, {"two"}}));
}

void TestDamagedStoreFiles::applicationDatabaseIsKeptAside()
{
    // The application list and the offline users are the user's: the file is kept.
    PersistorBase::PREFIX_APPNAME = QString();
    const QString path = f.docs + "/app_application.sqlite";
    QVERIFY(writeFile(path, garbage()));
    ApplicationPersistorMaster master;
    QTRY_VERIFY(master.isComplete());
    QTRY_VERIFY(master.userPersistor()->keysLoaded());
    const QStringList copies = damagedCopies(f.docs);
    QCOMPARE(copies.size(), 1);
    QVERIFY(copies.first().startsWith("app_application.sqlite.damaged-"));
    QCOMPARE(readFile(f.docs + "/" + copies.first()), garbage());
    QCOMPARE(f.loggedCount("mise de côté sous " + f.docs + "/" + copies.first(), DebugMessage::ERROR), 1);

    ApplicationModel model;
    model.setUrl("http://srv/app");
    int handled = 0;
    master.applicationPersistor()->putApplication(model, [&] { ++handled; });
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
    const QStringList copies = damagedCopies(folder);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readFile(folder + "/" + copies.first()), garbage());
}

void TestDamagedStoreFiles::removableStorageFileIsLeftAlone()
{
    const QString path = f.docs + "/external_sd/tile_osm.sqlite";
    QVERIFY(writeFile(path, garbage()));
    FileAsyncPersistor store("tile_osm");
    QTRY_COMPARE(f.loggedCount("hors des dossiers de l'application, laissé en place : " + path, DebugMessage::ERROR), 1);
    QTest::qWait(50);
    QVERIFY(!store.keysLoaded());
    QCOMPARE(readFile(path), garbage());
    QVERIFY(!QFile::exists(f.docs + "/abc/db/tile_osm.sqlite"));
}

QTEST_MAIN(TestDamagedStoreFiles)
#include "tst_DamagedStoreFiles.moc"
