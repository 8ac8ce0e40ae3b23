// Rows per second through a queued store (insert, then read back by key)
// beside a bare prepared insert of the same rows in one transaction.

#include "BareSqlite.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/log/TraceLogger.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/PersistorEvent.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/sql/StatementPool.h"
#include "storage/stores/StorageEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
// Each iteration starts from an empty temporary directory, runs the bare insert, then sends the
// same rows through a store class defined here, and reports both rates and their ratio. Rows and
// read requests travel through the store's queues as QVariant values, and the overrides turn them
// into a table, a key and column values. The store works from the event loop, so progress is
// awaited by processing events until its state shows that the work is done.
constexpr int ROWS = 100000;

struct Row {
    QString key;
    QString label;
    int count = 0;
};

// A type of its own, so that getObjectKey can tell a read request from a row to write.
struct Read {
    QString key;
};
}
// This macro must stand outside any namespace, which is why the anonymous one is closed here and
// opened again below.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(Read)

namespace {
class BenchPersistor : public QueuedPersistor {
public:
    explicit BenchPersistor(const QString& db) : QueuedPersistor(db) {}
    void save(const Row& row) { processObject(QVariant::fromValue(row)); }
    void read(const QString& key) { addToQueueSelect(QVariant::fromValue(Read{key})); }
    // answered counts each read that came back, found only those that brought a row; the
    // difference is the number of missing rows.
    int found = 0;
    int answered = 0;

protected:
    std::unique_ptr<TableStructure> createTableStruct() override
    {
        auto s = std::make_unique<TableStructure>(QStringLiteral("rows"));
        s->addField(QStringLiteral("key"), TableStructure::FIELD_TEXT, false, true);
        s->addField(QStringLiteral("label"), TableStructure::FIELD_TEXT);
        s->addField(QStringLiteral("count"), TableStructure::FIELD_INTEGER);
        return s;
    }
    QString getObjectKey(const QVariant& object) override
    {
        if (object.metaType() == QMetaType::fromType<Row>())
            return object.value<Row>().key;
        // Anything that is not a Row is taken as a Read; another type would convert to a default
        // Read and give an empty key.
        return object.value<Read>().key;
    }
    std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object) override
    {
        const Row row = object.value<Row>();
        // The map keys must match the column names declared in createTableStruct.
        return QVariantMap{{QStringLiteral("key"), row.key},
                           {QStringLiteral("label"), row.label},
                           {QStringLiteral("count"), row.count}};
    }
    void onSelection(const QVariant& request, const QVariantMap* row) override
    {
        // Calls without a valid request are not answers to a read and must not be counted. A null
        // row still counts as answered, so a missing row cannot keep the wait from ending.
        if (!request.isValid())
            return;
        ++answered;
        if (row)
            ++found;
    }
};

QString keyOf(int i)
{
    // Padded to six digits: 42 becomes "key-000042", so all keys have the same length.
    return QStringLiteral("key-%1").arg(i, 6, 10, QLatin1Char('0'));
}

void waitFor(const std::function<bool()>& done)
{
    // Returns at once if the condition already holds, and never gives up if it does not come true.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double bareInsert(const QString& path)
{
    QElapsedTimer timer;
    {
        QSqlDatabase db = openBareDatabase(path, QStringLiteral("NORMAL"),
                                           QStringLiteral("CREATE TABLE rows (key TEXT PRIMARY KEY, label TEXT, count INTEGER)"));
        QSqlQuery q(db);
        // Opening the file and creating the table are not timed; the prepare, the inserts, the
        // commit and the close are.
        timer.start();
        // Without an explicit transaction SQLite would commit each insert on its own, which is far
        // slower.
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO rows(key,label,count) VALUES(:key,:label,:count)"));
        for (int i = 0; i < ROWS; ++i) {
            q.bindValue(QStringLiteral(":key"), keyOf(i));
            q.bindValue(QStringLiteral(":label"), QStringLiteral("label"));
            q.bindValue(QStringLiteral(":count"), i);
            q.exec();
        }
        db.commit();
        q.finish();
        db.close();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The query and the database handle must be gone before the connection is removed, hence the
    // inner block; Qt warns about a connection still in use otherwise.
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return ROWS / seconds;
}

// Inserts through the store with batches of `batchSize`, then reads every key back.
std::pair<double, double> queuedInsertAndRead(int batchSize)
{
    BenchPersistor store(QStringLiteral("app_bench"));
    store.QUEUE_SIZE = batchSize;
    waitFor([&] { return store.keysLoaded(); });
    int commits = 0;
    store.addEventListener(PersistorEvent::ON_UPDATE, [&](Event&) { ++commits; });
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < ROWS; ++i)
        store.save({keyOf(i), QStringLiteral("label"), i});
    store.flush();
    // The keys are all distinct, so the count can reach ROWS; a duplicate key would leave it short
    // and the wait would never end.
    waitFor([&] { return store.keysInDB().size() == ROWS; });
    const double insertRate = ROWS / (double(timer.nsecsElapsed()) / 1e9);

    timer.restart();
    for (int i = 0; i < ROWS; ++i)
        store.read(keyOf(i));
    waitFor([&] { return store.answered == ROWS; });
    const double readRate = ROWS / (double(timer.nsecsElapsed()) / 1e9);
    if (store.found != ROWS)
        DebugLogger::error(QStringLiteral("rows missing after read back"), "bench", "queuedInsertAndRead");
    return {insertRate, readRate};
}

void BM_QueuedPersistorVersusBareInsert(benchmark::State& state)
{
    // Becomes the store's QUEUE_SIZE: 100000 rows are one full batch, or 100 batches of 1000.
    const int batchSize = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        resetStores(dir.path());
        // Batches follow one another at once instead of waiting for the write tick.
        QueuedPersistor::setIntervals(QueuedPersistor::SELECT_TIMER_INTERVAL, 1, 0);
        const double bare = bareInsert(dir.path() + QStringLiteral("/bare.sqlite"));
        const auto [insert, read] = queuedInsertAndRead(batchSize);
        // These are plain values without kIsRate, because they are already divided by their own
        // elapsed time.
        state.counters["bare_insert_rows_per_s"] = bare;
        state.counters["queued_insert_rows_per_s"] = insert;
        state.counters["queued_read_rows_per_s"] = read;
        // The product's figure as a share of the bare one (1 = as fast as bare).
        state.counters["queued_over_bare_insert"] = insert / bare;
        // The pools are reset while the temporary directory still exists, and the next iteration
        // starts without their connections and statements.
        ConnectionPool::getInstance()->reset();
        StatementPool::getInstance()->reset();
    }
}
// Several runs each, the median among the aggregates.
BENCHMARK(BM_QueuedPersistorVersusBareInsert)
    ->Arg(ROWS)
    ->Arg(1000)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TraceLogger::setSink([](const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
