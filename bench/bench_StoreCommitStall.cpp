// The GUI thread's longest stall while stores commit on a slow disk, beside
// the bare commit time of the same rows on that disk, in the same run.
//
// The slow disk is a SQLite file layer over the real one whose every sync
// takes SYNC_DELAY_MS longer (the 0.6-1.1 s commits seen on a busy device
// come from such syncs). A 1 ms heartbeat timer on the GUI thread measures
// how long the thread went without turning. The bare figure is a commit run
// where the caller waits for it, which is what the GUI thread waited for when
// the stores committed there. The file layer also counts the syncs made on
// the GUI thread: none is expected from the stores.

#include "BareSqlite.h"

#include "protocol/log/TraceLogger.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/FileAsyncPersistor.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/ImageSyncManager.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/PersistorEvent.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/sql/StatementPool.h"
#include "storage/stores/StorageEnvironment.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {
constexpr int SYNC_DELAY_MS = 60;
constexpr int ROUNDS = 3;
constexpr int ROWS_PER_ROUND = 20;

// The slow disk.
std::atomic<int> g_syncDelayMs{0};
// Atomic because syncs come from several threads. They are not set back to zero; users compare the
// values before and after a run.
std::atomic<int> g_guiThreadSyncs{0};
std::atomic<int> g_otherSyncs{0};
// Written once by installSlowDisk, before the benchmarks start, and only read afterwards, so it
// needs no lock.
std::thread::id g_guiThread;
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_slow;

// What SQLite sees as its file object. base must stay the first member, since SQLite passes a
// pointer to it and realOf casts that back to the whole struct. real points to the wrapped file,
// which lies in the same block of memory right behind this struct.
struct SlowFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<SlowFile*>(file)->real;
}

// Only the wrapped file is closed. The memory of both objects belongs to SQLite, so nothing is
// freed here.
int fileClose(sqlite3_file* f)
{
    return realOf(f)->pMethods->xClose(realOf(f));
}
int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    return realOf(f)->pMethods->xWrite(realOf(f), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
// The one file call that differs from the real layer. It records which kind of thread asked, then
// sleeps on that same thread before the real sync, so whoever commits is held for the delay plus
// the disk's own time.
int fileSync(sqlite3_file* f, int flags)
{
    if (std::this_thread::get_id() == g_guiThread)
        ++g_guiThreadSyncs;
    else
        ++g_otherSyncs;
    // Read once, so that the test and the sleep use the same value even if the main thread changes
    // it meanwhile.
    if (const int delay = g_syncDelayMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int fileLock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int fileUnlock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int fileCheckReservedLock(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fileSectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int fileDeviceCharacteristics(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
// g_methods announces version 3, so SQLite may call the shared memory and mapping methods even
// when the real file has an older method table. Each of these wrappers therefore checks the real
// version first: 2 for shared memory, 3 for mapping. Without the check an older table would be
// read past its end.
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    const sqlite3_io_methods* m = realOf(f)->pMethods;
    return m->iVersion >= 2 ? m->xShmMap(realOf(f), region, size, extend, out) : SQLITE_IOERR;
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    const sqlite3_io_methods* m = realOf(f)->pMethods;
    return m->iVersion >= 2 ? m->xShmLock(realOf(f), offset, n, flags) : SQLITE_IOERR;
}
void fileShmBarrier(sqlite3_file* f)
{
    const sqlite3_io_methods* m = realOf(f)->pMethods;
    if (m->iVersion >= 2)
        m->xShmBarrier(realOf(f));
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag)
{
    const sqlite3_io_methods* m = realOf(f)->pMethods;
    // Without version 2 fileShmMap has failed, so there is nothing to unmap and success is the
    // right answer.
    return m->iVersion >= 2 ? m->xShmUnmap(realOf(f), deleteFlag) : SQLITE_OK;
}
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    const sqlite3_io_methods* m = realOf(f)->pMethods;
    // For an older real file the result is a null page with SQLITE_OK, which tells SQLite that no
    // mapping is available and that it should use xRead.
    if (m->iVersion >= 3)
        return m->xFetch(realOf(f), offset, amount, out);
    *out = nullptr;
    return SQLITE_OK;
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    const sqlite3_io_methods* m = realOf(f)->pMethods;
    return m->iVersion >= 3 ? m->xUnfetch(realOf(f), offset, page) : SQLITE_OK;
}

// The entries are positional and must follow the order of sqlite3_io_methods. One constant table
// serves all files, because what differs between them lies in SlowFile.
const sqlite3_io_methods g_methods = {3,
                                      fileClose,
                                      fileRead,
                                      fileWrite,
                                      fileTruncate,
                                      fileSync,
                                      fileSize,
                                      fileLock,
                                      fileUnlock,
                                      fileCheckReservedLock,
                                      fileControl,
                                      fileSectorSize,
                                      fileDeviceCharacteristics,
                                      fileShmMap,
                                      fileShmLock,
                                      fileShmBarrier,
                                      fileShmUnmap,
                                      fileFetch,
                                      fileUnfetch};

// Opens the real file in the space behind SlowFile. That space exists because installSlowDisk
// enlarged szOsFile, and SQLite allocates file objects of that size.
int slowOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* slow = reinterpret_cast<SlowFile*>(file);
    slow->real = reinterpret_cast<sqlite3_file*>(slow + 1);
    // Cleared first so that the failure branch can tell whether the real xOpen filled it in.
    // SQLite's rule is that a file with methods set needs xClose even when opening failed.
    slow->real->pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, slow->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (slow->real->pMethods)
            slow->real->pMethods->xClose(slow->real);
        // Null methods tell SQLite not to call xClose, which has already been done above where it
        // was needed.
        file->pMethods = nullptr;
        return rc;
    }
    file->pMethods = &g_methods;
    return rc;
}
// Like the two functions below, it passes g_real and not the wrapper, as the real layer expects
// its own object. A directory sync requested by syncDir is neither delayed nor counted.
int slowDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return g_real->xDelete(g_real, name, syncDir);
}
int slowAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_real->xAccess(g_real, name, flags, out);
}
int slowFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}

// Call it on the GUI thread, whose id it records, and before a database is opened: a connection
// keeps the file layer it was opened with.
void installSlowDisk()
{
    g_guiThread = std::this_thread::get_id();
    // Must be looked up before the registration below, after which the default would be the
    // wrapper itself and each call would forward to itself.
    g_real = sqlite3_vfs_find(nullptr);
    // Starting from a copy keeps the real layer's other entries, such as path length, time and
    // random numbers; only what must differ is replaced.
    g_slow = *g_real;
    g_slow.zName = "slow-sync";
    g_slow.pNext = nullptr;
    // Room for both objects in one block. With 8-byte pointers SlowFile takes 16 bytes, so a real
    // size of 120 would become 136.
    g_slow.szOsFile = int(sizeof(SlowFile)) + g_real->szOsFile;
    g_slow.xOpen = slowOpen;
    g_slow.xDelete = slowDelete;
    g_slow.xAccess = slowAccess;
    g_slow.xFullPathname = slowFullPathname;
    // The 1 makes it the default, so connections that name no file layer use it. This reaches Qt's
    // connections only when its driver works with the same SQLite library as this program.
    sqlite3_vfs_register(&g_slow, 1);
}

// How long the GUI thread went without running its timers.
class Heartbeat {
public:
    Heartbeat()
    {
        // A coarse timer may shift its ticks, which would blur gaps of a few milliseconds.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        // The timer fires in the event loop of the thread that made this object, so a blocked loop
        // shows up as a long distance between two ticks.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    // Can be called again for a new measurement. The clock starts at zero, so the first gap counts
    // from this call and not from the first tick.
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // The longest gap beyond the timer's own interval, in ms.
    double stop()
    {
        // Counts the gap still open at this moment. A stall that lasts right up to stop() has had
        // no tick to record it.
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
        m_timer.stop();
        // A longest gap of 61.4 ms gives 60.4. One of 0.8 ms would be negative and gives 0.
        return std::max(0.0, double(m_longest) / 1e6 - 1.0);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Sleeps until events arrive and tests the condition after each batch, so something must keep
// posting events, such as a running timer or a store's signals.
void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Rows the user typed: full syncs, as the stores of such data write them.
struct TypedEntry {
    QString key;
    QString text;
};
}
// The macro specialises a template in the global namespace, which is why the unnamed namespace is
// closed before it and opened again after it.
Q_DECLARE_METATYPE(TypedEntry)

namespace {
// A minimal store of typed rows. save() wraps an entry in a QVariant, and the overrides take the
// key and the column values back out of it.
class EntryPersistor : public QueuedPersistor {
public:
    EntryPersistor() : QueuedPersistor(QStringLiteral("app_entries")) { setHoldsUserData(true); }
    void save(const TypedEntry& entry) { processObject(QVariant::fromValue(entry)); }

protected:
    std::unique_ptr<TableStructure> createTableStruct() override
    {
        auto s = std::make_unique<TableStructure>(QStringLiteral("entries"));
        s->addField(QStringLiteral("key"), TableStructure::FIELD_TEXT, false, true);
        s->addField(QStringLiteral("text"), TableStructure::FIELD_TEXT);
        return s;
    }
    QString getObjectKey(const QVariant& object) override { return object.value<TypedEntry>().key; }
    std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object) override
    {
        const TypedEntry entry = object.value<TypedEntry>();
        // The map's keys must equal the field names given in createTableStruct.
        return QVariantMap{{QStringLiteral("key"), entry.key}, {QStringLiteral("text"), entry.text}};
    }
};

// Sorts its own copy, so the caller's order is kept. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Commits of ROWS_PER_ROUND rows made by the caller on its own connection, in ms each.
QList<double> bareCommits(const QString& path, Heartbeat& heartbeat)
{
    // The inner block ends the lives of db and q before removeDatabase, which Qt requires to be
    // called with no handle to the connection left.
    QList<double> times;
    {
        QSqlDatabase db = openBareDatabase(path, QStringLiteral("FULL"),
                                           QStringLiteral("CREATE TABLE entries (key TEXT PRIMARY KEY, text TEXT)"));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO entries(key, text) VALUES(:key, :text)"));
        // Started after the table was created, so that work is not taken for a stall. The caller
        // stops it.
        heartbeat.start();
        for (int round = 0; round < ROUNDS; ++round) {
            QElapsedTimer timer;
            timer.start();
            db.transaction();
            for (int i = 0; i < ROWS_PER_ROUND; ++i) {
                // Round and index make the primary key unique: k0_0 to k2_19, 60 rows in all.
                q.bindValue(QStringLiteral(":key"), QStringLiteral("k%1_%2").arg(round).arg(i));
                q.bindValue(QStringLiteral(":text"), QStringLiteral("saisie"));
                q.exec();
            }
            db.commit();
            // The time covers the inserts as well as the commit, since the timer started before
            // the transaction.
            times << double(timer.nsecsElapsed()) / 1e6;
            // The heartbeat ticks between two commits, so its gap is one commit.
            QElapsedTimer turn;
            turn.start();
            // The heartbeat's own ticks wake this loop, so it ends soon after 5 ms.
            while (turn.elapsed() < 5)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return times;
}

struct StoreFigures {
    double guiStallMs = 0;
    double commitMs = 0;
    int guiThreadSyncs = 0;
    int otherSyncs = 0;
};

// Three stores on three files (cached files, tiles, typed entries) commit
// ROUNDS times each while the heartbeat runs.
StoreFigures storesCommit()
{
    FilePersistor files;
    FileAsyncPersistor tiles(QStringLiteral("tile_osm"));
    EntryPersistor entries;
    // The stores load their keys first, with no delay set, so that loading counts neither as stall
    // nor as commit time.
    waitFor([&] { return files.keysLoaded() && tiles.keysLoaded() && entries.keysLoaded(); });
    int commits = 0;
    QElapsedTimer clock;
    QList<double> commitTimes;
    // The three stores share one counter and one list. Each entry is the time from the start of a
    // round to a store's update event, so it includes queueing the rows and waiting for the other
    // stores.
    for (PersistorBase* store : std::initializer_list<PersistorBase*>{&files, &tiles, &entries})
        store->addEventListener(PersistorEvent::ON_UPDATE, [&](Event&) {
            ++commits;
            commitTimes << double(clock.nsecsElapsed()) / 1e6;
        });
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    const QByteArray bytes(2048, 'p');

    StoreFigures figures;
    // Taken after the stores have loaded, so the differences below leave out the syncs of setup
    // and of the bare run.
    const int guiSyncsBefore = g_guiThreadSyncs.load();
    const int otherSyncsBefore = g_otherSyncs.load();
    g_syncDelayMs = SYNC_DELAY_MS;
    Heartbeat heartbeat;
    heartbeat.start();
    for (int round = 0; round < ROUNDS; ++round) {
        const int before = commits;
        clock.start();
        for (int i = 0; i < ROWS_PER_ROUND; ++i) {
            const QString key = QStringLiteral("%1_%2").arg(round).arg(i);
            files.putFile(QStringLiteral("xml/") + key, QStringLiteral("<file/>"));
            tiles.putByteArray(QStringLiteral("14_") + key, bytes, image);
            entries.save({key, QStringLiteral("saisie")});
        }
        // All three are flushed before the event loop turns again, so their commits fall into the
        // same stretch of time.
        files.flush();
        tiles.flush();
        entries.flush();
        // Three more updates, one per store, are not enough alone: the queues must also be empty,
        // so that no row of this round is written during the next one.
        waitFor([&] { return commits >= before + 3 && !files.hasUnwrittenObjects() && !tiles.hasUnwrittenObjects()
                             && !entries.hasUnwrittenObjects(); });
    }
    // Stopped while the delay is still on, so the figure covers slow syncs only.
    figures.guiStallMs = heartbeat.stop();
    g_syncDelayMs = 0;
    figures.commitMs = median(commitTimes);
    figures.guiThreadSyncs = g_guiThreadSyncs.load() - guiSyncsBefore;
    figures.otherSyncs = g_otherSyncs.load() - otherSyncsBefore;
    return figures;
}

void BM_StoreCommitStallVersusBareCommit(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        // The stores and the bare database use the same new directory, hence the same disk, and
        // start empty in each iteration.
        resetStores(dir.path());
        StorageEnvironment::setStoragePermissionGranted(true);
        QueuedPersistor::setIntervals(QueuedPersistor::SELECT_TIMER_INTERVAL, 1000, 0);

        g_syncDelayMs = SYNC_DELAY_MS;
        Heartbeat heartbeat;
        const double bare = median(bareCommits(dir.path() + QStringLiteral("/bare.sqlite"), heartbeat));
        const double bareStall = heartbeat.stop();
        // Switched off so that opening the stores is not slowed; storesCommit turns it on again
        // for its rounds.
        g_syncDelayMs = 0;

        const StoreFigures stores = storesCommit();
        state.counters["bare_commit_ms"] = bare;
        state.counters["bare_gui_stall_ms"] = bareStall;
        state.counters["store_commit_ms"] = stores.commitMs;
        state.counters["store_gui_stall_ms"] = stores.guiStallMs;
        // The GUI thread's stall as a share of a bare commit (0 = never held up).
        state.counters["stall_over_bare_commit"] = bare > 0 ? stores.guiStallMs / bare : 0;
        state.counters["store_gui_thread_syncs"] = stores.guiThreadSyncs;
        state.counters["store_other_thread_syncs"] = stores.otherSyncs;
        // Connections and statements are released before dir goes out of scope and its files are
        // removed.
        ConnectionPool::getInstance()->reset();
        StatementPool::getInstance()->reset();
        ImageSyncManager::reset();
    }
}
// One iteration is enough, as the rounds repeat inside. The counters are assigned and not summed,
// so with more iterations the last one would be reported.
BENCHMARK(BM_StoreCommitStallVersusBareCommit)->Iterations(1)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Comes before the benchmarks open a database, and on the thread that runs the GUI event loop.
    installSlowDisk();
    TraceLogger::setSink([](const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
