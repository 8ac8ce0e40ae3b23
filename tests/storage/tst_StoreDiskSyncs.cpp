// Where the stores' statements, commits and disk syncs run: on each
// connection's own thread, never on the thread that asks for them, with the
// answers back on the asking thread in the order asked.

#include "StorageTestSupport.h"

#include "protocol/net/XmlAnswer.h"
#include "storage/stores/FileAsyncPersistor.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/ImageSyncManager.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/UserPersistor.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdio>

namespace {
// Makes this same executable act as the traced child when it comes as the first argument, with the
// documents directory as the second; main and the strace test must agree on that order.
const char* const CHILD_FLAG = "--commit-in-child";

const QString USER_ANSWER = QStringLiteral(
    "<IDENTIFICATION><USER id=\"SESSION-8842\" description_user=\"75056\" isroot=\"0\"><GROUPS><GROUP name=\"terrain\"/>"
    "</GROUPS></USER></IDENTIFICATION>");

// Only the added geometry varies with n, so the rounds can be told apart: 3 gives "POINTS:3@6:".
ModifGeomEditionPtr pendingEdit(int n)
{
    auto e = std::make_shared<ModifGeomEdition>();
    e->setLayerName(QStringLiteral("reseau"));
    e->setAdded(QStringLiteral("POINTS:%1@%2:").arg(n).arg(n * 2));
    e->setEdited(QString(""));
    e->setDeleted(QString(""));
    e->setBounds(QStringLiteral("100@200@50@40"));
    e->setDate(QDateTime::currentDateTime());
    return e;
}

// Polls with qWait because answers are delivered by this thread's event loop; a plain sleep would
// hold back the very thing awaited. The condition is evaluated once more at the end, so one met
// during the last pause still counts, and it must bear being called repeatedly.
bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(5);
    return done();
}

// What the traced child does: the stores a login and a pan write to commit,
// batch after batch, then the exit's last writes. Prints its process id (its
// main thread's id) first; 0 when everything was written.
int commitInChild(const QString& docs)
{
    StorageEnvironment::setDocumentsRoot(docs);
    StorageEnvironment::setStoragePermissionGranted(true);
    QueuedPersistor::setIntervals(20, 50, 10);
    TraceLogger::setSink([](const QString&) {});
    std::printf("%lld\n", QCoreApplication::applicationPid());
    // Under QProcess stdout is a pipe and therefore buffered. Flushing at once lets the parent
    // tell a child that started and then failed from one strace could not launch, which prints
    // nothing.
    std::fflush(stdout);

    FilePersistor files;
    UserPersistor users;
    ModifGeomEditionPersistor edits;
    FileAsyncPersistor tiles(QStringLiteral("tile_osm"));
    ItemPersistor userData(QStringLiteral("app_items"), {}, true);
    // Writes start once all five stores report their keys loaded. Each failing stage has its own
    // exit code: 2 here, 3 for a round without its commits, 4 for the writes at exit.
    if (!waitFor([&] {
            return files.keysLoaded() && users.keysLoaded() && edits.keysLoaded() && tiles.keysLoaded()
                   && userData.keysLoaded();
        }))
        return 2;
    // One counter serves the five stores, so it tells how many updates arrived, not which store
    // sent them.
    int commits = 0;
    for (PersistorBase* store : std::initializer_list<PersistorBase*>{&files, &users, &edits, &tiles, &userData})
        store->addEventListener(PersistorEvent::ON_UPDATE, [&commits](Event&) { ++commits; });
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    for (int round = 0; round < 5; ++round) {
        files.putFile(QStringLiteral("xml/config-%1.xml").arg(round), QStringLiteral("<config n=\"%1\"/>").arg(round));
        users.setUser(QStringLiteral("jean%1").arg(round), QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf99"),
                      XmlAnswer::parseText(USER_ANSWER));
        edits.addMGE({pendingEdit(round)});
        for (int t = 0; t < 10; ++t)
            tiles.putByteArray(QStringLiteral("12_%1_%2").arg(round).arg(t), QByteArray(512, char('a' + t)), image);
        userData.save({QStringLiteral("k%1").arg(round), QStringLiteral("saisie"), round});
        // Read after the round's requests but before the event loop runs again, so the round waits
        // for five further updates: from 5 it goes on at 10. Without this wait the rounds could
        // merge into fewer commits and fewer syncs than the parent expects.
        const int before = commits;
        if (!waitFor([&] { return commits >= before + 5; }))
            return 3;
    }
    // What waits for the next tick goes at exit.
    files.putFile(QStringLiteral("xml/last.xml"), QStringLiteral("<last/>"));
    userData.save({QStringLiteral("last"), QStringLiteral("saisie"), 99});
    // Nothing has waited for the two writes above, so this call alone has to bring them to disk
    // before the stores are destroyed.
    return QueuedPersistor::finishPendingWrites() ? 0 : 4;
}
}

class TestStoreDiskSyncs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test function, a failed one included, so no
    // test inherits another's fixture state.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void noDiskSyncOnTheCallingThreadWhileStoresCommit();
    void answersComeBackOnTheCallingThreadInOrder();
    void workOnTheDatabaseRunsBetweenTheStatementsQueuedAroundIt();
    void closingWaitsForTheRunningStatementAndFailsTheQueuedOnes();
    void aSynchronousReadSeesWhatTheFileWasAskedToWriteBefore();

private:
    // Gives back null when no connection arrives in time. QVERIFY cannot be used in a function
    // that returns a value, so each caller checks the result itself.
    ConnectionPtr openAsync(const QString& name)
    {
        ConnectionPtr got;
        ConnectionPool::getInstance()->getAsyncConnection(name, [&](const ConnectionPtr& c) { got = c; });
        waitFor([&] { return got != nullptr; });
        return got;
    }

    StorageFixture f;
};

// Runs this executable again under strace and sorts the recorded syncs by thread id. On Linux a
// process's main thread has the process id as its own, so the id printed by the child identifies
// the thread that must not sync.
void TestStoreDiskSyncs::noDiskSyncOnTheCallingThreadWhileStoresCommit()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace absent");
    // Placed beside the documents directory, not inside it, so the trace does not mix with the
    // files the child writes.
    const QString trace = f.docs + QStringLiteral("/../syncs.txt");
    QProcess child;
    // The leak checker of a sanitized build refuses to run under a tracer.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Options already set are kept and ours goes last: "halt_on_error=1" becomes
    // "halt_on_error=1:detect_leaks=0".
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    // The -f option makes strace follow the other threads and start each line with a thread id.
    // Without it the connections' threads would go unseen and the count of syncs elsewhere would
    // stay at zero.
    child.start(strace, {QStringLiteral("-f"), QStringLiteral("-e"), QStringLiteral("trace=fsync,fdatasync"),
                         QStringLiteral("-o"), trace, QCoreApplication::applicationFilePath(),
                         QString::fromLatin1(CHILD_FLAG), f.docs});
    QVERIFY(child.waitForFinished(120000));
    const QString out = QString::fromLatin1(child.readAllStandardOutput());
    // strace passes on the child's exit code. A failure without output means the child never
    // reached its first print, as where tracing is forbidden, so the test is skipped; once the id
    // is out, a code of 2, 3 or 4 is a real failure.
    if (child.exitCode() != 0 && out.trimmed().isEmpty())
        QSKIP(qPrintable(QStringLiteral("strace cannot trace here: ") + QString::fromLocal8Bit(child.readAllStandardError())));
    QCOMPARE(child.exitCode(), 0);
    const QString mainThread = out.split(QLatin1Char('\n')).first().trimmed();
    QVERIFY2(!mainThread.isEmpty(), qPrintable(out));

    QFile file(trace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // "TID fsync(FD) = 0", one line per call.
    static const QRegularExpression line(QStringLiteral("^(\\d+)\\s+(fsync|fdatasync)\\("));
    int onMainThread = 0;
    int elsewhere = 0;
    QStringList seen;
    // With main thread 8120, "8123 fsync(7) = 0" counts as elsewhere. A call that strace splits in
    // two counts once, since its second half reads "<... fsync resumed>" and does not match; exit
    // lines are passed over too.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(raw));
        if (!m.hasMatch())
            continue;
        if (m.captured(1) == mainThread) {
            ++onMainThread;
            seen << QString::fromLatin1(raw);
        } else {
            ++elsewhere;
        }
    }
    QVERIFY2(onMainThread == 0, qPrintable(QString::number(onMainThread) + QStringLiteral(" on the main thread: ")
                                           + seen.mid(0, 5).join(QStringLiteral(" | "))));
    // Five rounds of commits of five stores, user data with full syncs: the syncs did happen.
    QVERIFY2(elsewhere >= 25, qPrintable(QString::number(elsewhere)));
}

void TestStoreDiskSyncs::answersComeBackOnTheCallingThreadInOrder()
{
    const ConnectionPtr c = openAsync(QStringLiteral("app_order"));
    QVERIFY(c);
    StatementPool* pool = StatementPool::getInstance();
    QThread* const caller = QThread::currentThread();
    QStringList order;
    bool elsewhere = false;
    // The flag sticks: a single answer on a wrong thread leaves it true, whatever thread the later
    // ones come on.
    auto mark = [&](const QString& what) {
        elsewhere = elsewhere || QThread::currentThread() != caller;
        order << what;
    };
    pool->processStatement(c, QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY)"), {},
                           [&](const std::optional<SQLResult>& r) { mark(r ? "create" : "create failed"); });
    c->begin([&](bool ok, const SQLError&) { mark(ok ? "begin" : "begin failed"); });
    // The index is captured by value because the answers come after the loop has ended; by
    // reference they would read a variable that is gone.
    for (int i = 0; i < 20; ++i)
        pool->processStatement(c, QStringLiteral("INSERT INTO t VALUES (:k)"), {{QStringLiteral("k"), i}},
                               [&, i](const std::optional<SQLResult>& r) {
                                   mark(r ? QString::number(i) : QStringLiteral("insert failed"));
                               });
    bool inTransactionAtCommit = false;
    // Asks from inside the answer itself: the transaction must already count as over when the
    // caller hears of the commit.
    c->commit([&](bool ok, const SQLError&) {
        mark(ok ? "commit" : "commit failed");
        inTransactionAtCommit = c->inTransaction();
    });
    // One create, one begin, twenty inserts and one commit make 23. The event loop has not run
    // since the first request, so no answer has been delivered and all must still count as
    // pending, even if the connection's thread has already executed some.
    QCOMPARE(c->pendingOperations(), 23);
    QVERIFY(order.isEmpty());
    QVERIFY(waitFor([&] { return order.size() == 23; }));
    QStringList expected{"create", "begin"};
    for (int i = 0; i < 20; ++i)
        expected << QString::number(i);
    expected << "commit";
    QCOMPARE(order, expected);
    QVERIFY(!elsewhere);
    QVERIFY(!inTransactionAtCommit);
    QCOMPARE(c->pendingOperations(), 0);
}

void TestStoreDiskSyncs::workOnTheDatabaseRunsBetweenTheStatementsQueuedAroundIt()
{
    const ConnectionPtr c = openAsync(QStringLiteral("app_between"));
    QVERIFY(c);
    StatementPool* pool = StatementPool::getInstance();
    const QString insert = QStringLiteral("INSERT INTO t VALUES (:k)");
    pool->processStatement(c, QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY)"));
    pool->processStatement(c, insert, {{QStringLiteral("k"), 1}});
    // Stays at -1 if the work never runs or its query fails, which the count of 1 expected below
    // would then reveal.
    int seen = -1;
    bool ranHere = false;
    // The queued work runs on the main thread, yet keeps its place in the connection's queue:
    // after the first insert and before the second. It may therefore use the database directly,
    // and must count one row. The second function is the one called if the work cannot run.
    c->enqueue(
        [&] {
            ranHere = QThread::currentThread() == QCoreApplication::instance()->thread();
            QSqlQuery q(c->database());
            if (q.exec(QStringLiteral("SELECT count(*) FROM t")) && q.next())
                seen = q.value(0).toInt();
        },
        [] { QFAIL("the connection is open"); });
    int after = -1;
    pool->processStatement(c, insert, {{QStringLiteral("k"), 2}});
    pool->processStatement(c, QStringLiteral("SELECT count(*) AS n FROM t"), {},
                           [&](const std::optional<SQLResult>& r) {
                               // A failed select gives -2, not -1, so the wait ends at once and
                               // the comparison reports it.
                               after = r ? r->data.first().value(QStringLiteral("n")).toInt() : -2;
                           });
    QVERIFY(waitFor([&] { return after != -1; }));
    QCOMPARE(seen, 1);
    QVERIFY(ranHere);
    QCOMPARE(after, 2);
}

void TestStoreDiskSyncs::closingWaitsForTheRunningStatementAndFailsTheQueuedOnes()
{
    const ConnectionPtr c = openAsync(QStringLiteral("app_closing"));
    QVERIFY(c);
    StatementPool* pool = StatementPool::getInstance();
    QList<bool> answers;
    pool->processStatement(c, QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY)"), {},
                           [&](const std::optional<SQLResult>& r) { answers << r.has_value(); });
    // The table must exist and its answer be in before the closing, so that the first entry is a
    // known success and the file can be queried at the end.
    QVERIFY(waitFor([&] { return answers.size() == 1; }));
    // A long statement, then others queued behind it, then the closing.
    const QString slow = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000000) SELECT count(*) FROM n");
    pool->processStatement(c, slow, {}, [&](const std::optional<SQLResult>& r) { answers << r.has_value(); });
    for (int i = 0; i < 5; ++i)
        pool->processStatement(c, QStringLiteral("INSERT INTO t VALUES (:k)"), {{QStringLiteral("k"), i}},
                               [&](const std::optional<SQLResult>& r) { answers << r.has_value(); });
    // The closing takes effect at once, but delivers no answers from within the call: the list
    // still holds only the create's. The six others come later through the event loop, making
    // seven.
    c->close();
    QVERIFY(c->isClosed());
    QVERIFY(!c->connected());
    QCOMPARE(answers.size(), 1);
    QVERIFY(waitFor([&] { return answers.size() == 7; }));
    // Whatever ran before the closing kept its answer; the rest failed, in order.
    const int ran = int(answers.count(true)) - 1;
    QVERIFY(ran <= 1);
    for (int i = 1; i < answers.size(); ++i)
        QCOMPARE(answers.at(i), i <= ran);
    QCOMPARE(c->pendingOperations(), 0);
    // The file was let go: nothing of the inserts reached it.
    const auto rows = StorageFixture::query(f.docs + QStringLiteral("/app_closing.sqlite"), "SELECT count(*) FROM t");
    QCOMPARE(rows.value(0).value(0).toInt(), 0);
}

// The sheets are written by a store of their own and read at once by another,
// synchronous one: the read must find what was sent to the file before it.
void TestStoreDiskSyncs::aSynchronousReadSeesWhatTheFileWasAskedToWriteBefore()
{
    const ConnectionPtr writer = openAsync(QStringLiteral("app_both"));
    QVERIFY(writer);
    StatementPool* pool = StatementPool::getInstance();
    bool created = false;
    pool->processStatement(writer, QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY)"), {},
                           [&](const std::optional<SQLResult>&) { created = true; });
    waitFor([&] { return created; });
    // Many commits, each synced: the last write waits behind the others.
    constexpr int ROWS = 300;
    // No transaction surrounds the inserts, so SQLite commits each one separately and a long queue
    // builds up behind the first.
    for (int k = 1; k <= ROWS; ++k)
        pool->processStatement(writer, QStringLiteral("INSERT INTO t VALUES (:k)"), {{QStringLiteral("k"), k}});

    // The event loop does not run between the last insert and this read, so the count of 300
    // cannot depend on answers being delivered here first.
    const ConnectionPtr reader = ConnectionPool::getInstance()->getConnection(QStringLiteral("app_both"));
    const std::optional<SQLResult> rows = pool->processStatement(reader, QStringLiteral("SELECT count(*) AS n FROM t"));
    QVERIFY(rows && rows->data.size() == 1);
    QCOMPARE(rows->data.first().value(QStringLiteral("n")).toInt(), ROWS);
}

// Written out instead of using QTEST_MAIN because the child's arguments must be caught before Qt
// Test parses them; it would refuse the unknown flag.
int main(int argc, char** argv)
{
    if (argc > 2 && qstrcmp(argv[1], CHILD_FLAG) == 0) {
        QCoreApplication app(argc, argv);
        return commitInChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestStoreDiskSyncs test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StoreDiskSyncs.moc"
