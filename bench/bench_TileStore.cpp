// Tiles per second through the tile store (10,000 encoded 256x256 tiles
// written 50 to a transaction, with the key-list row kept up to date, then
// read back by key) beside bare prepared inserts and selects of the same
// blobs, in the same run. The store's waiting windows are shortened so that
// the figures measure its statements, not its timers.

#include "BareSqlite.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/log/TraceLogger.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/FileAsyncPersistor.h"
#include "storage/stores/PersistorBase.h"
#include "storage/sql/StatementPool.h"
#include "storage/stores/StorageEnvironment.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
// Must stay a multiple of BATCH: the bare loop commits only on the last index of a full group, and
// the store loop always queues whole groups. 10000 / 50 gives 200 groups.
constexpr int TILES = 10000;
constexpr int TILE_SIZE = 256;
constexpr int BATCH = 50;
constexpr int DISTINCT_TILES = 16;

// Gives each index its own key, as the primary key of the bare table needs: the remainder fills
// 100 columns before the quotient moves on a row. Index 1234 gives 14_8012_5034.
QString keyOf(int i)
{
    return QStringLiteral("14_%1_%2").arg(8000 + i / 100).arg(5000 + i % 100);
}

// Map-like tiles: smooth colour areas, a few lines and some noise, as PNG.
QList<QByteArray> makeTiles(QList<QImage>& images)
{
    QList<QByteArray> tiles;
    // A fixed seed repeats the same random sequence from run to run.
    QRandomGenerator random(42);
    for (int t = 0; t < DISTINCT_TILES; ++t) {
        QImage image(TILE_SIZE, TILE_SIZE, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv((t * 37) % 360, 40, 235));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int l = 0; l < 12; ++l) {
            painter.setPen(QPen(QColor::fromHsv(int(random.bounded(360)), 120, 160), 1 + random.bounded(4)));
            painter.drawLine(random.bounded(TILE_SIZE), random.bounded(TILE_SIZE), random.bounded(TILE_SIZE),
                             random.bounded(TILE_SIZE));
        }
        // Painting has to end before the pixels are written directly and the image is copied into
        // the list.
        painter.end();
        for (int n = 0; n < 2000; ++n)
            image.setPixel(random.bounded(TILE_SIZE), random.bounded(TILE_SIZE), random.generate() | 0xff000000u);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Both lists grow together, so one index picks a PNG and the image it was encoded from.
        tiles << bytes;
        images << image;
    }
    return tiles;
}

// Keeps the calling thread's event loop turning until the condition holds. There is no timeout, so
// the condition must be one that the processed events can bring about.
void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Both figures are tiles per second, so higher is faster.
struct Rates {
    double write = 0;
    double read = 0;
};

Rates bare(const QString& path, const QList<QByteArray>& tiles)
{
    Rates rates;
    {
        QSqlDatabase db = openBareDatabase(path, QStringLiteral("NORMAL"),
                                           QStringLiteral("CREATE TABLE images (key TEXT PRIMARY KEY, bytes BLOB, w INTEGER, h INTEGER)"));
        QSqlQuery q(db);
        QElapsedTimer timer;
        // Started before the prepare, so the one-off cost of preparing counts in the write rate,
        // as it does for the select below.
        timer.start();
        q.prepare(QStringLiteral("INSERT INTO images(key,bytes,w,h) VALUES(:key,:bytes,:w,:h)"));
        for (int i = 0; i < TILES; ++i) {
            // Index 0 opens a transaction and index 49 commits it, then 50 opens the next.
            if (i % BATCH == 0)
                db.transaction();
            q.bindValue(QStringLiteral(":key"), keyOf(i));
            q.bindValue(QStringLiteral(":bytes"), tiles.at(i % DISTINCT_TILES));
            q.bindValue(QStringLiteral(":w"), TILE_SIZE);
            q.bindValue(QStringLiteral(":h"), TILE_SIZE);
            q.exec();
            if (i % BATCH == BATCH - 1)
                db.commit();
        }
        // Nanoseconds become seconds: 10,000 tiles in 2 s give 5,000 per second.
        rates.write = TILES / (double(timer.nsecsElapsed()) / 1e9);

        timer.restart();
        QSqlQuery s(db);
        s.setForwardOnly(true);
        s.prepare(QStringLiteral("SELECT key,bytes,w,h FROM images WHERE key = :key"));
        qint64 bytesRead = 0;
        for (int i = 0; i < TILES; ++i) {
            s.bindValue(QStringLiteral(":key"), keyOf(i));
            s.exec();
            if (s.next())
                bytesRead += s.value(1).toByteArray().size();
            // Frees the statement's result before the next key is bound, while keeping it
            // prepared.
            s.finish();
        }
        rates.read = TILES / (double(timer.nsecsElapsed()) / 1e9);
        if (bytesRead == 0)
            DebugLogger::error(QStringLiteral("bare read found nothing"), "bench", "bare");
        q.finish();
        db.close();
    }
    // Qt wants no connection object or query left alive here, hence the inner block that ends them
    // first.
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return rates;
}

Rates store(const QList<QByteArray>& tiles, const QList<QImage>& images)
{
    Rates rates;
    FileAsyncPersistor persistor(QStringLiteral("tile_bench"));
    // Loading the keys is kept out of the timed part.
    waitFor([&] { return persistor.keysLoaded(); });
    // As the tile cache sets it.
    persistor.QUEUE_SIZE = BATCH;
    persistor.updateIfExist = false;

    QElapsedTimer timer;
    timer.start();
    // Tiles come in groups, each group starting its own batch.
    for (int i = 0; i < TILES; i += BATCH) {
        for (int j = i; j < i + BATCH; ++j)
            persistor.putByteArray(keyOf(j), tiles.at(j % DISTINCT_TILES), images.at(j % DISTINCT_TILES));
        // The next group is held back until the last key of this one is known: the first pass
        // waits for the key of index 49.
        waitFor([&] { return persistor.hasKey(keyOf(i + BATCH - 1)); });
    }
    persistor.flush();
    // The clock stops only when no batch runs and both queues are empty, so work still waiting
    // after the flush counts as write time.
    waitFor([&] { return !persistor.batchRunning() && persistor.queuedInsertCount() == 0
                         && persistor.queuedUpdateCount() == 0; });
    rates.write = TILES / (double(timer.nsecsElapsed()) / 1e9);

    int answered = 0;
    qint64 bytesRead = 0;
    timer.restart();
    for (int i = 0; i < TILES; ++i)
        persistor.getFile(keyOf(i), [&](const QString&, const QByteArray& bytes, const QImage&) {
            ++answered;
            bytesRead += bytes.size();
        });
    // The callbacks hold references to the locals here, so the function may not return before all
    // 10,000 have run.
    waitFor([&] { return answered == TILES; });
    rates.read = TILES / (double(timer.nsecsElapsed()) / 1e9);
    if (bytesRead == 0)
        DebugLogger::error(QStringLiteral("store read found nothing"), "bench", "store");
    return rates;
}

void BM_TileStoreVersusBareStatements(benchmark::State& state)
{
    QList<QImage> images;
    // Tiles are drawn and encoded once, outside the measured loop.
    const QList<QByteArray> tiles = makeTiles(images);
    qint64 total = 0;
    for (const QByteArray& t : tiles)
        total += t.size();
    for (auto _ : state) {
        QTemporaryDir dir;
        resetStores(dir.path());
        // A write tick every millisecond and no pause after a begin.
        QueuedPersistor::setIntervals(QueuedPersistor::SELECT_TIMER_INTERVAL, 1, 0);
        const Rates plain = bare(dir.path() + QStringLiteral("/bare.sqlite"), tiles);
        const Rates queued = store(tiles, images);
        state.counters["tile_bytes"] = double(total) / tiles.size();
        state.counters["bare_write_tiles_per_s"] = plain.write;
        state.counters["bare_read_tiles_per_s"] = plain.read;
        state.counters["store_write_tiles_per_s"] = queued.write;
        state.counters["store_read_tiles_per_s"] = queued.read;
        // Above 1 means the bare statements were faster: 20,000 against 10,000 tiles per second
        // gives 2.
        state.counters["bare_over_store_write"] = plain.write / queued.write;
        state.counters["bare_over_store_read"] = plain.read / queued.read;
        // The pools are reset while the temporary directory still exists, since it is deleted at
        // the end of this pass.
        ConnectionPool::getInstance()->reset();
        StatementPool::getInstance()->reset();
    }
}
// One pass is enough, as each already handles 10,000 tiles both ways, and a further pass would
// overwrite the counters.
BENCHMARK(BM_TileStoreVersusBareStatements)->Iterations(1)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    // QPainter on images needs the GUI classes, not a screen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Has to exist before the benchmarks run, because their waits turn its event loop.
    QGuiApplication app(argc, argv);
    // Trace lines are dropped, so printing them does not weigh on the figures.
    TraceLogger::setSink([](const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
