/*
 * Runs FileAsyncPersistor, and ImageSyncManager on top of it, against SQLite files, and checks the
 * results both through the store and by direct SQL on the same file. Writes are queued and
 * committed in batches, so the tests wait for the store to be ready, put, flush or fill the queue,
 * wait for it to be idle, and only then look at the file. Much of the checking concerns the row
 * named KEY_CACHE, a comma-separated list of the stored keys that a store reads when it opens.
 * Lookups answer later through a handler, which the tests record and count.
 */
#include "StorageTestSupport.h"

#include "storage/stores/FileAsyncPersistor.h"
#include "storage/stores/IIconLabelSource.h"
#include "storage/stores/ImageSyncManager.h"

#include <QBuffer>
#include <QImage>

namespace {
// Holds only the last answer, while calls keeps adding up. A test that reuses one Answer for
// several lookups therefore waits for 1, then 2, then 3 calls.
struct Answer {
    int calls = 0;
    QString key;
    QByteArray bytes;
    QImage image;
};

// The handler keeps a reference, so the Answer must live as long as a lookup that may still call
// it.
FileAsyncPersistor::ImageHandler recorder(Answer& answer)
{
    return [&answer](const QString& key, const QByteArray& bytes, const QImage& image) {
        ++answer.calls;
        answer.key = key;
        answer.bytes = bytes;
        answer.image = image;
    };
}

// Different small seeds give different colours, so the source of a stored tile can be told from
// its bytes: seed 1 fills with (1, 7, 13), seed 2 with (2, 14, 26).
QImage tile(int seed)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(QColor::fromRgb(seed % 256, (seed * 7) % 256, (seed * 13) % 256));
    return image;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Used by the tests that need a filled file before a store opens it. The primary key matters: a
// plain second insert of a key is refused by SQLite.
const QString CREATE_IMAGES = QStringLiteral("CREATE TABLE images (key TEXT PRIMARY KEY, bytes BLOB, w INTEGER, h INTEGER)");

class Labels : public IIconLabelSource {
public:
    QHash<QString, QString> labels;
    // A path that is not in the hash gives a null string, which iconCache relies on for its
    // unknown icon.
    QString labelForIconPath(const QString& iconPath) const override { return labels.value(iconPath); }
};
}

class TestFileAsyncPersistor : public QObject {
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        // The manager is used through static calls, so its state would otherwise pass from one
        // test to the next. It is reset while the fixture still stands.
        ImageSyncManager::reset();
        f.tearDown();
    }

    void tilesRoundTripAndAreNeverRewritten();
    void keyCacheRowFollowsEachBatchOfInserts();
    void keysLoadedFromKeyCacheRow_data();
    void keysLoadedFromKeyCacheRow();
    void tileStoredBehindTheKeyCacheIsReplacedWithItsBatch();
    void batchesOfFifty();
    void pixelRows_data();
    void pixelRows();
    void iconCache();

private:
    QString file(const QString& db) const { return f.docs + "/" + db + ".sqlite"; }
    // A null result means that the row does not exist, which differs from a row with an empty
    // list. A width or height other than 0 gives a marker text, so that any comparison with an
    // expected list fails.
    QString keyCacheText(const QString& db) const
    {
        const auto rows = StorageFixture::query(file(db), "SELECT bytes, w, h FROM images WHERE key = 'KEY_CACHE'");
        if (rows.isEmpty())
            return QString();
        if (rows.first().at(1).toInt() != 0 || rows.first().at(2).toInt() != 0)
            return QStringLiteral("<size not 0>");
        return QString::fromUtf8(rows.first().first().toByteArray());
    }
    StorageFixture f;
};

void TestFileAsyncPersistor::tilesRoundTripAndAreNeverRewritten()
{
    FileAsyncPersistor store("tile_osm");
    QVERIFY(StorageFixture::waitReady(store));
    QVERIFY(!store.updateIfExist);
    const QByteArray first = png(tile(1));
    store.putByteArray("12_2048_1361", first, tile(1));
    // hasKey speaks of committed rows, not of queued ones, so the key is still unknown right after
    // the put.
    QVERIFY(!store.hasKey("12_2048_1361"));
    QVERIFY(StorageFixture::waitIdle(store));
    QVERIFY(store.hasKey("12_2048_1361"));

    // Known tiles are not written again, whichever way they come.
    store.putByteArray("12_2048_1361", png(tile(2)), tile(2));
    store.putFile("12_2048_1361", tile(3));
    store.flush();
    QVERIFY(StorageFixture::waitIdle(store));
    Answer answer;
    store.getFile("12_2048_1361", recorder(answer));
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.key, QStringLiteral("12_2048_1361"));
    // The bytes of tile(1) show that neither later put reached the table. The image stays null
    // because this store hands over encoded bytes and leaves decoding to the caller.
    QCOMPARE(answer.bytes, first);
    QVERIFY(answer.image.isNull());
    const auto size = StorageFixture::query(file("tile_osm"), "SELECT w, h FROM images WHERE key = '12_2048_1361'");
    QCOMPARE(size.first(), (QVariantList{8, 8}));

    // An encoded store given a bitmap alone keeps a row without bytes, read as missing.
    store.putFile("12_1_1", tile(4));
    store.flush();
    QVERIFY(StorageFixture::waitIdle(store));
    store.getFile("12_1_1", recorder(answer));
    store.getFile("never", recorder(answer));
    // Two lookups add two calls to the first one. Both are answered as missing, so the order in
    // which they arrive does not matter for the checks below.
    QTRY_COMPARE(answer.calls, 3);
    QVERIFY(answer.key.isNull());
    QVERIFY(answer.bytes.isNull());
}

void TestFileAsyncPersistor::keyCacheRowFollowsEachBatchOfInserts()
{
    // No tick during the test: every write below is forced.
    QueuedPersistor::setIntervals(30, 600000, 10);
    FileAsyncPersistor store("tile_k");
    QVERIFY(StorageFixture::waitReady(store));
    // As the tile cache sets it: the row's writes wait for a forced check.
    store.QUEUE_SIZE = 50;
    // One settle is one forced round: it flushes what is queued, then waits until neither the
    // batch nor its transaction is running. Whatever that commit queues in turn stays queued until
    // the next settle, which lets the test look at each stage.
    auto settle = [&store] {
        store.flush();
        QTRY_VERIFY(!store.batchRunning() && !ConnectionPool::getInstance()->isSQLConnectionBeginning("tile_k"));
    };
    store.putByteArray("1_1_1", png(tile(1)), tile(1));
    settle();
    QVERIFY(store.hasKey("1_1_1"));
    // The insert now waiting is the KEY_CACHE row, queued by the commit of the tile. The file does
    // not hold it yet.
    QCOMPARE(store.queuedInsertCount(), 1);
    QVERIFY(keyCacheText("tile_k").isNull());
    // The first write of the row is an insert of what was committed then.
    settle();
    QCOMPARE(keyCacheText("tile_k"), QStringLiteral("1_1_1"));
    // Its own commit adds "KEY_CACHE" and writes the row once more, as an update.
    QCOMPARE(store.queuedUpdateCount(), 1);
    settle();
    QCOMPARE(keyCacheText("tile_k"), QStringLiteral("1_1_1,KEY_CACHE"));
    QCOMPARE(StorageFixture::query(file("tile_k"), "SELECT count(*) FROM images").first().first().toInt(), 2);
    // A batch of updates only is not followed by a write of the row.
    QCOMPARE(store.queuedUpdateCount() + store.queuedInsertCount(), 0);

    store.putByteArray("1_1_2", png(tile(2)), tile(2));
    // The first round commits the tile, the second the updated row. No third round is needed as
    // before, because KEY_CACHE is already among the known keys.
    settle();
    settle();
    // The list does not follow the order of commits: 1_1_2 was stored after KEY_CACHE but stands
    // before it.
    QCOMPARE(keyCacheText("tile_k"), QStringLiteral("1_1_1,1_1_2,KEY_CACHE"));

    // A store opened on the file afterwards takes its keys from that row alone.
    FileAsyncPersistor reopened("tile_k");
    QVERIFY(StorageFixture::waitReady(reopened));
    QCOMPARE(reopened.keysInDB(), (QSet<QString>{"1_1_1", "1_1_2", "KEY_CACHE"}));

    // A key holding the separator empties the list: the keys come from the table.
    store.putByteArray("Écoles, collèges", png(tile(3)), tile(3));
    settle();
    settle();
    QCOMPARE(keyCacheText("tile_k"), QString(""));
    FileAsyncPersistor again("tile_k");
    QVERIFY(StorageFixture::waitReady(again));
    QCOMPARE(again.keysInDB(), (QSet<QString>{"1_1_1", "1_1_2", "Écoles, collèges", "KEY_CACHE"}));
}

// Each row gives the tiles in the table, the text of the KEY_CACHE row and the keys the store must
// end up with. KEY_CACHE is expected in each case, even where the list leaves it out, since its
// row is in the table.
void TestFileAsyncPersistor::keysLoadedFromKeyCacheRow_data()
{
    QTest::addColumn<QStringList>("tiles");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("list of two tiles") << QStringList{"a_1", "b_2"} << "a_1,b_2,KEY_CACHE"
                                       << QStringList{"a_1", "b_2", "KEY_CACHE"};
    QTest::newRow("list without itself") << QStringList{"a_1", "b_2"} << "a_1,b_2"
                                         << QStringList{"a_1", "b_2", "KEY_CACHE"};
    // The list has two entries and the table two rows, t_1 and KEY_CACHE, so comparing counts
    // would not reveal this bad list. Taking it as it stands would yield abc and def.
    QTest::newRow("no underscore: table read") << QStringList{"t_1"} << "abc,def"
                                               << QStringList{"t_1", "KEY_CACHE"};
    QTest::newRow("empty: table read") << QStringList{"t_1"} << "" << QStringList{"t_1", "KEY_CACHE"};
    // Written before the client stopped, the row missed the last tiles.
    QTest::newRow("stale list: table read") << QStringList{"a_1", "b_2", "c_3"} << "a_1,KEY_CACHE"
                                            << QStringList{"a_1", "b_2", "c_3", "KEY_CACHE"};
    // Three entries against two rows: a list that is too long is refused like one that is too
    // short, or b_2 would pass for stored.
    QTest::newRow("tiles gone: table read") << QStringList{"a_1"} << "a_1,b_2,KEY_CACHE"
                                            << QStringList{"a_1", "KEY_CACHE"};
}

void TestFileAsyncPersistor::keysLoadedFromKeyCacheRow()
{
    QFETCH(QStringList, tiles);
    QFETCH(QString, list);
    QFETCH(QStringList, expected);
    // The file is filled before the store is created, because the keys are loaded at opening. Keys
    // and list are pasted into the SQL text, so the data rows must not contain an apostrophe.
    QStringList fill{CREATE_IMAGES};
    for (const QString& key : tiles)
        fill << "INSERT INTO images VALUES('" + key + "', x'00', 1, 1)";
    fill << "INSERT INTO images VALUES('KEY_CACHE', CAST('" + list + "' AS BLOB), 0, 0)";
    QVERIFY(StorageFixture::exec(file("tile_r"), fill));
    FileAsyncPersistor store("tile_r");
    QVERIFY(StorageFixture::waitReady(store));
    // Compared as sets, since the order of the keys has no meaning here.
    QCOMPARE(store.keysInDB(), QSet<QString>(expected.cbegin(), expected.cend()));
}

void TestFileAsyncPersistor::tileStoredBehindTheKeyCacheIsReplacedWithItsBatch()
{
    FileAsyncPersistor store("tile_s");
    QVERIFY(StorageFixture::waitReady(store));
    store.QUEUE_SIZE = 50;
    // Another client of the file stored that tile meanwhile: the key cache lacks it.
    QVERIFY(StorageFixture::exec(file("tile_s"), {"INSERT INTO images VALUES('z_7', x'00', 1, 1)"}));
    QVERIFY(!store.hasKey("z_7"));
    const QByteArray bytes = png(tile(5));
    // The 50th put fills the queue and starts the batch. z_7 is the eighth of them and meets a row
    // with the same primary key.
    for (int i = 0; i < 50; ++i)
        store.putByteArray(QString("z_%1").arg(i), bytes, tile(5));
    QVERIFY(StorageFixture::waitIdle(store));
    QTRY_VERIFY(store.hasKey("z_0") && store.hasKey("z_7") && store.hasKey("z_49"));
    // Counts rows by content. A z_7 still holding x'00' would leave 49, and the KEY_CACHE row is
    // not counted because its bytes differ.
    QCOMPARE(StorageFixture::query(file("tile_s"), "SELECT count(*) FROM images WHERE bytes = x'"
                                                       + QString::fromLatin1(bytes.toHex()) + "'")
                 .first()
                 .first()
                 .toInt(),
             50);
    // The conflict on one key must not cost the other 49 tiles their transaction.
    QCOMPARE(f.loggedCount("Abandon de la transaction"), 0);
}

void TestFileAsyncPersistor::batchesOfFifty()
{
    FileAsyncPersistor store("tile_b");
    QVERIFY(StorageFixture::waitReady(store));
    store.QUEUE_SIZE = 50;
    const QByteArray bytes = png(tile(5));
    for (int i = 0; i < 49; ++i)
        store.putByteArray(QString("z_%1").arg(i), bytes, tile(5));
    QCOMPARE(store.queuedInsertCount(), 49);
    QVERIFY(!store.batchRunning());
    // The 50th starts the batch at once.
    store.putByteArray("z_49", bytes, tile(5));
    QCOMPARE(store.queuedInsertCount(), 0);
    QVERIFY(store.batchRunning());
    for (int i = 50; i < 120; ++i)
        store.putByteArray(QString("z_%1").arg(i), bytes, tile(5));
    // Tiles 50 to 119 make 70, more than QUEUE_SIZE, yet they stay queued because one batch is
    // already running.
    QCOMPARE(store.queuedInsertCount(), 70);
    QTRY_VERIFY(!store.batchRunning() && store.queuedInsertCount() == 0);
    // 120 tiles and the KEY_CACHE row itself.
    QTRY_COMPARE(store.keysInDB().size(), 121);
    QVERIFY(StorageFixture::waitIdle(store));
    // Forces out the last write of the row, so that its list has caught up with the table.
    store.flush();
    QVERIFY(StorageFixture::waitIdle(store));
    QCOMPARE(StorageFixture::query(file("tile_b"), "SELECT count(*) FROM images").first().first().toInt(), 121);
    QCOMPARE(keyCacheText("tile_b").split(',').size(), 121);
}

void TestFileAsyncPersistor::pixelRows_data()
{
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<bool>("bitmap");
    // Four bytes for each of the 10 x 10 pixels make 400, so these bytes can be taken as a bitmap.
    // With 100 they cannot, and the handler gets the bytes as they are.
    QTest::newRow("10 by 10 with 400 bytes") << 400 << true;
    QTest::newRow("10 by 10 with 100 bytes") << 100 << false;
}

void TestFileAsyncPersistor::pixelRows()
{
    QFETCH(int, byteCount);
    QFETCH(bool, bitmap);
    // The row 'empty' has a size but no bytes, and must be answered like a missing key.
    QVERIFY(StorageFixture::exec(file("app_px"), {CREATE_IMAGES, QString("INSERT INTO images VALUES('icon', "
                                                                         "randomblob(%1), 10, 10)")
                                                                     .arg(byteCount),
                                                  "INSERT INTO images VALUES('empty', x'', 10, 10)"}));
    FileAsyncPersistor store("app_px", true);
    store.setEncodeImages(false);
    QVERIFY(StorageFixture::waitReady(store));
    Answer answer;
    store.getFile("icon", recorder(answer));
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.key, QStringLiteral("icon"));
    QCOMPARE(!answer.image.isNull(), bitmap);
    if (bitmap)
        QCOMPARE(answer.image.size(), QSize(10, 10));
    else
        QCOMPARE(answer.bytes.size(), byteCount);
    store.getFile("empty", recorder(answer));
    QTRY_COMPARE(answer.calls, 2);
    QVERIFY(answer.key.isNull());
}

void TestFileAsyncPersistor::iconCache()
{
    // Set before the manager opens its store, as the name becomes part of the file path checked
    // further down.
    PersistorBase::PREFIX_APPNAME = "abc123";
    Labels prox;
    Labels extras;
    prox.labels = {{"/icons/school.png", "Écoles"}, {"/icons/school2.png", "Écoles"}};
    // The school icon has a label in both sources, so the test shows that the search source wins
    // and the extras only fill in what it lacks.
    extras.labels = {{"/icons/school.png", "not asked"}, {"/icons/help.png", "Aide"}};

    // Unequal sides and one half-transparent pixel reveal swapped dimensions or lost alpha after
    // the round trip.
    QImage icon(6, 4, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    icon.setPixel(1, 2, qRgba(10, 200, 30, 128));

    // No manager yet: no key, nothing kept.
    ImageSyncManager::putFile("/icons/school.png", icon);
    QVERIFY(ImageSyncManager::getFileLocalCache("/icons/school.png").isNull());

    ImageSyncManager::setProxSearchSource(&prox);
    ImageSyncManager::setExtrasSource(&extras);
    QCOMPARE(ImageSyncManager::iconKey("/icons/school.png"), QStringLiteral("Écoles"));
    QCOMPARE(ImageSyncManager::iconKey("/icons/help.png"), QStringLiteral("Aide"));
    QVERIFY(ImageSyncManager::iconKey("/icons/unknown.png").isNull());

    ImageSyncManager::putFile("/icons/school.png", icon);
    // Read back at once, with no wait for the database: the local cache is filled by putFile
    // itself.
    QCOMPARE(ImageSyncManager::getFileLocalCache("/icons/school.png"), icon);
    // Two searches with one label share the icon.
    QCOMPARE(ImageSyncManager::getFileLocalCache("/icons/school2.png"), icon);

    FileAsyncPersistor* store = ImageSyncManager::persistor();
    QVERIFY(StorageFixture::waitReady(*store));
    QVERIFY(StorageFixture::waitIdle(*store));
    QCOMPARE(store->sqlConnection()->filePath(), f.docs + "/abc123/db/app_assets.sqlite");
    QTRY_COMPARE(f.loggedCount("DB app_assets init OK", DebugMessage::INFO), 1);

    Answer answer;
    ImageSyncManager::getFile("/icons/school2.png", recorder(answer));
    QTRY_COMPARE(answer.calls, 1);
    // The answer carries the label used as key, not the path that was asked for.
    QCOMPARE(answer.key, QStringLiteral("Écoles"));
    QCOMPARE(answer.image, icon);

    // A stored icon is rewritten.
    QImage other(2, 2, QImage::Format_ARGB32);
    other.fill(Qt::red);
    ImageSyncManager::putFile("/icons/school.png", other);
    store->flush();
    QVERIFY(StorageFixture::waitIdle(*store));
    ImageSyncManager::getFile("/icons/school.png", recorder(answer));
    QTRY_COMPARE(answer.calls, 2);
    QCOMPARE(answer.image, other);

    // An icon that no item shows is never answered.
    ImageSyncManager::getFile("/icons/unknown.png", recorder(answer));
    // That nothing comes can only be shown by waiting. Three select intervals leave time for an
    // answer, which a lookup of a missing key in the store itself would get.
    QTest::qWait(3 * QueuedPersistor::selectTimerInterval());
    QCOMPARE(answer.calls, 2);
}

QTEST_MAIN(TestFileAsyncPersistor)
#include "tst_FileAsyncPersistor.moc"
