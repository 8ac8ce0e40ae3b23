/*
 * Exercises the tile and document cache kept in SQL stores: how keys are written, what survives a
 * restart, what is ignored or dropped, and how titles map to databases. The stores open and write
 * asynchronously, so tests first wait for readiness, then flush and poll until a tile is known,
 * and receive reads through callbacks run by the event loop. Destroying a cache, resetting the
 * ConnectionPool and opening the same title again plays the part of a restart.
 */
#include "../storage/StorageTestSupport.h"

#include "FakeTileService.h"

#include "layers/tiles/MapCacheManagerEvent.h"
#include "layers/tiles/SQLLiteMapCacheManager.h"
#include "layers/tiles/TileAsyncPersistor.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/User.h"
#include "protocol/net/XmlAnswer.h"
#include "storage/stores/FilePersistor.h"


namespace {
// Tiles as the tile service serves them.
QImage picture(int seed)
{
    // Uses the same tile coordinates as png(), so for one seed the image and the bytes handed to
    // putTile() belong together.
    return FakeTileService::tileImage(2, seed, 0);
}

QByteArray png(int seed)
{
    return FakeTileService::tileBytes(2, seed, 0);
}

struct TileAnswer {
    int calls = 0;
    QString key;
    QByteArray bytes;
};

// The handler holds a reference, so the answer must outlive any read still pending. Each call
// overwrites the key and bytes; only the count accumulates.
IMapProviderCacheManager::TileHandler recorder(TileAnswer& answer)
{
    return [&answer](const QString& key, const QByteArray& bytes) {
        ++answer.calls;
        answer.key = key;
        answer.bytes = bytes;
    };
}

// A cache and how many times it said it was ready.
struct ReadyCache {
    // The listener captures this, so a ReadyCache must stay where it was built; moving it would
    // leave the listener counting in the old object.
    explicit ReadyCache(const QString& title) : cache(std::make_unique<SQLLiteMapCacheManager>(title))
    {
        cache->addEventListener(MapCacheManagerEvent::ON_INIT_COMPLETE, [this](Event&) { ++readyCount; });
    }
    // Runs the event loop while waiting, which the asynchronous opening needs, and returns false
    // after five seconds.
    bool waitReady() { return QTest::qWaitFor([this] { return cache->isInit(); }, 5000); }
    bool waitStored(const QString& key)
    {
        return QTest::qWaitFor(
            [&] {
                // Flushing on each round pushes queued inserts out without waiting for a batch to
                // fill. The tile store must already exist, so call waitReady() first.
                cache->tileStore()->flush();
                return cache->hasTile(key);
            },
            5000);
    }

    std::unique_ptr<SQLLiteMapCacheManager> cache;
    int readyCount = 0;
};
}

class TestSQLLiteMapCacheManager : public QObject {
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        // A static flag that one of the tests turns on; resetting it here keeps the next test
        // offline.
        RequestManager::IS_ONLINE = false;
        f.tearDown();
    }

    void keysAreStoredWithUnderscores_data();
    void keysAreStoredWithUnderscores();
    void tileStoredInAnEarlierRunIsReadOffline();
    void tilePutBeforeTheStoresOpenIsNotStored();
    void emptyKeysAreIgnored();
    void documentsComeBackAsTheSameXml();
    void undecodableTileIsDroppedAndStoredAgain();
    void titlesAlikeButForPunctuationKeepTheirOwnTiles();

private:
    StorageFixture f;
};

void TestSQLLiteMapCacheManager::keysAreStoredWithUnderscores_data()
{
    QTest::addColumn<QString>("gridKey");
    QTest::addColumn<QString>("stored");
    QTest::newRow("d:5:7") << "d:5:7" << "d_5_7";
    // Only the colons are replaced; the minus sign stays, so the key can be turned back into its
    // grid form.
    QTest::newRow("negative column") << "a:-3:12" << "a_-3_12";
}

void TestSQLLiteMapCacheManager::keysAreStoredWithUnderscores()
{
    QFETCH(QString, gridKey);
    QFETCH(QString, stored);
    ReadyCache c(QStringLiteral("Plan de la ville"));
    QVERIFY(c.waitReady());
    QCOMPARE(c.readyCount, 1);
    QCOMPARE(c.cache->databaseName(), QStringLiteral("tile_Plan de la ville"));
    const QByteArray bytes = png(3);
    c.cache->putTile(gridKey, bytes, picture(3));
    QVERIFY(c.waitStored(gridKey));
    TileAnswer answer;
    c.cache->getTile(gridKey, recorder(answer));
    QCOMPARE(answer.calls, 0); // never within the call
    QTRY_COMPARE(answer.calls, 1);
    // The handler gets the stored form of the key, not the one asked for; gridKey() turns a_-3_12
    // back into a:-3:12.
    QCOMPARE(answer.key, stored);
    QCOMPARE(IMapProviderCacheManager::gridKey(answer.key), gridKey);
    QCOMPARE(answer.bytes, bytes);
    // Reads the database file directly, so the row and its 256 by 256 size are checked without
    // going through the cache.
    const auto rows = StorageFixture::query(c.cache->tileStore()->sqlConnection()->filePath(),
                                            "SELECT key, w, h FROM images WHERE key = '" + stored + "'");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first(), (QVariantList{stored, 256, 256}));
}

void TestSQLLiteMapCacheManager::tileStoredInAnEarlierRunIsReadOffline()
{
    const QByteArray bytes = png(5);
    {
        ReadyCache c(QStringLiteral("Plan"));
        QVERIFY(c.waitReady());
        c.cache->putTile("c:1:2", bytes, picture(5));
        QVERIFY(c.waitStored("c:1:2"));
        // The running batch has to end before the cache goes out of scope, because the next cache
        // reads the tile from the file.
        QTRY_VERIFY(!c.cache->tileStore()->batchRunning());
    }
    ConnectionPool::getInstance()->reset();
    RequestManager::IS_ONLINE = false;
    ReadyCache again(QStringLiteral("Plan"));
    QVERIFY(again.cache->useMe());
    // Before the stores are open even a stored tile counts as absent.
    QVERIFY(!again.cache->hasTile("c:1:2"));
    QVERIFY(again.waitReady());
    QVERIFY(again.cache->hasTile("c:1:2"));
    QVERIFY(!again.cache->hasTile("c:1:3"));
    TileAnswer answer;
    again.cache->getTile("c:1:2", recorder(answer));
    // Both reads share one recorder. The missing tile is asked for last and its answer, a null key
    // and no bytes, overwrites the first.
    again.cache->getTile("c:1:3", recorder(answer));
    QTRY_COMPARE(answer.calls, 2);
    QVERIFY(answer.key.isNull());
    QVERIFY(answer.bytes.isEmpty());
}

void TestSQLLiteMapCacheManager::tilePutBeforeTheStoresOpenIsNotStored()
{
    ReadyCache c(QStringLiteral("Plan"));
    // The file store is still opening: nothing to put the tile in.
    c.cache->putTile("b:0:0", png(1), picture(1));
    QVERIFY(QTest::qWaitFor([&] { return c.cache->tileStore() != nullptr; }, 5000));
    // The tile store is opening: the tile waits for it.
    if (!c.cache->isInit())
        c.cache->putTile("b:1:1", png(2), picture(2));
    QVERIFY(c.waitReady());
    QVERIFY(c.waitStored("b:1:1"));
    // A tile put while there is no tile store is lost, not queued. Checking after b:1:1 has been
    // written gives a late insert the chance to show up.
    QVERIFY(!c.cache->hasTile("b:0:0"));
}

void TestSQLLiteMapCacheManager::emptyKeysAreIgnored()
{
    ReadyCache c(QStringLiteral("Plan"));
    QVERIFY(c.waitReady());
    c.cache->putTile(QString(), png(1), picture(1));
    c.cache->putFile(QString(), QStringLiteral("<a/>"));
    TileAnswer tile;
    c.cache->getTile(QString(), recorder(tile));
    int files = 0;
    c.cache->getFile(QString(), [&files](const QString&, const QString&) { ++files; });
    // Leaves time for a callback that should not come. An empty key gets no answer at all, whereas
    // an unknown key is answered with nulls.
    QTest::qWait(100);
    QCOMPARE(tile.calls, 0);
    QCOMPARE(files, 0);
    QCOMPARE(c.cache->tileStore()->queuedInsertCount(), 0);
}

void TestSQLLiteMapCacheManager::documentsComeBackAsTheSameXml()
{
    ReadyCache c(QStringLiteral("Plan"));
    RequestManager::IS_ONLINE = true;
    // Being online turns useMe() off, yet documents can still be written and read.
    QVERIFY(!c.cache->useMe());
    const QString key = QStringLiteral("XML_DESCRIPTOR_FILE_http://h/tms/1.0.0/plan/");
    const QString older = QStringLiteral("<TileMap><Title>old</Title></TileMap>");
    const QString newer = QStringLiteral("<TileMap>\n  <Title>Plan é</Title>\n</TileMap>");
    // One answer of the file table.
    auto read = [&c](const QString& k) {
        // Shared ownership keeps the slot alive if the callback arrives after the wait has given
        // up. The optional tells "no answer yet" from an answer with null strings.
        auto answer = std::make_shared<std::optional<std::pair<QString, QString>>>();
        c.cache->getFile(k, [answer](const QString& key, const QString& content) { *answer = {key, content}; });
        if (!QTest::qWaitFor([answer] { return answer->has_value(); }, 5000))
            return std::pair<QString, QString>();
        return **answer;
    };
    c.cache->putFile(key, older);
    QVERIFY(QTest::qWaitFor([&] { return read(key).second == older; }, 5000));
    // A newer copy replaces the older one.
    c.cache->putFile(key, newer);
    std::pair<QString, QString> stored;
    QVERIFY(QTest::qWaitFor(
        [&] {
            stored = read(key);
            return stored.second != older;
        },
        5000));
    QCOMPARE(stored.first, key);
    // Both sides are parsed and written out again, so differences in layout between the stored
    // text and the original do not count.
    QCOMPARE(XmlAnswer::parseText(stored.second).toString(), XmlAnswer::parseText(newer).toString());
    int missing = 0;
    c.cache->getFile(QStringLiteral("XML_DESCRIPTOR_FILE_other"), [&](const QString& k, const QString& content) {
        // Any answer that is not fully null adds 100, so a total of 1 means exactly one answer,
        // with both strings null.
        missing += k.isNull() && content.isNull() ? 1 : 100;
    });
    QTRY_COMPARE(missing, 1);
}

void TestSQLLiteMapCacheManager::undecodableTileIsDroppedAndStoredAgain()
{
    ReadyCache c(QStringLiteral("Plan"));
    QVERIFY(c.waitReady());
    // The bytes are stored without being decoded, although they are no image; it is up to the user
    // of the tile to call dropTile().
    c.cache->putTile("e:4:4", QByteArrayLiteral("not a picture"), picture(1));
    QVERIFY(c.waitStored("e:4:4"));
    c.cache->dropTile("e:4:4");
    QVERIFY(!c.cache->hasTile("e:4:4"));
    TileAnswer answer;
    c.cache->getTile("e:4:4", recorder(answer));
    QTRY_COMPARE(answer.calls, 1);
    QVERIFY(answer.key.isNull());

    // Still forgotten after a restart.
    c.cache->putTile("e:4:5", png(5), picture(5));
    QVERIFY(c.waitStored("e:4:5"));
    c.cache->dropTile("e:4:5");
    const QString file = c.cache->tileStore()->sqlConnection()->filePath();
    // In LIKE an underscore matches any one character, so the pattern covers both dropped tiles.
    // Their rows must be gone before the restart, or the new cache would find them again.
    QTRY_VERIFY(StorageFixture::query(file, "SELECT key FROM images WHERE key LIKE 'e_4_%'").isEmpty());
    c.cache.reset();
    ConnectionPool::getInstance()->reset();
    ReadyCache again(QStringLiteral("Plan"));
    QVERIFY(again.waitReady());
    QVERIFY(!again.cache->hasTile("e:4:4"));
    QVERIFY(!again.cache->hasTile("e:4:5"));

    // Downloaded again, it is stored again.
    const QByteArray good = png(4);
    again.cache->putTile("e:4:4", good, picture(4));
    QVERIFY(again.waitStored("e:4:4"));
    again.cache->getTile("e:4:4", recorder(answer));
    // The recorder already counted one answer before the restart, so the second call is the one
    // that brings the new bytes.
    QTRY_COMPARE(answer.calls, 2);
    QCOMPARE(answer.bytes, good);
}

void TestSQLLiteMapCacheManager::titlesAlikeButForPunctuationKeepTheirOwnTiles()
{
    ReadyCache plan(QStringLiteral("Plan (été)"));
    ReadyCache other(QStringLiteral("Plan [été]"));
    // Has the same title as the first cache and must share its database name, while the bracketed
    // title gets a name of its own, ending in the first eight hex digits of the title's MD5.
    ReadyCache same(QStringLiteral("Plan (été)"));
    QVERIFY(plan.waitReady() && other.waitReady() && same.waitReady());
    QCOMPARE(plan.cache->databaseName(), QStringLiteral("tile_Plan (été)"));
    QCOMPARE(same.cache->databaseName(), plan.cache->databaseName());
    QVERIFY(other.cache->tileStore()->dbName() != plan.cache->tileStore()->dbName());
    QCOMPARE(other.cache->databaseName(),
             QStringLiteral("tile_Plan [été]_") + User::md5Hex(QStringLiteral("Plan [été]")).left(8));

    plan.cache->putTile("c:1:1", png(1), picture(1));
    QVERIFY(plan.waitStored("c:1:1"));
    QVERIFY(!other.cache->hasTile("c:1:1"));
}

QTEST_MAIN(TestSQLLiteMapCacheManager)
#include "tst_SQLLiteMapCacheManager.moc"
