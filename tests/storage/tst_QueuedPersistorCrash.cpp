#include "StorageTestSupport.h"

#include <QProcess>
#include <QRandomGenerator>

#include <csignal>
#include <cstdio>

namespace {
const char* const WRITER_ARG = "--crash-writer";
// Objects per batch and bytes per object: transactions of many pages, so
// that the database file is written for a while after the journal is synced.
constexpr int BATCH = 200;
constexpr int PAYLOAD = 1500;

// The child: writes items without end through a store of user data and
// reports each key once its batch is committed. Keys carry the run's tag.
int runWriter(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    StorageEnvironment::setDocumentsRoot(QString::fromLocal8Bit(argv[2]));
    const QString tag = QString::fromLocal8Bit(argv[3]);
    TraceLogger::setSink([](const QString&) {});
    QueuedPersistor::setIntervals(20, 50, 0);
    ItemPersistor store(ConnectionPool::MODIFGEOM_EDITION_DB, {}, true);
    store.QUEUE_SIZE = BATCH;
    QSet<QString> reported;
    store.addEventListener(PersistorEvent::ON_UPDATE, [&](Event&) {
        for (const QString& key : store.keysInDB())
            if (!reported.contains(key)) {
                reported.insert(key);
                std::fprintf(stdout, "C %s\n", qPrintable(key));
            }
        std::fflush(stdout);
    });
    int next = 0;
    const QString payload(PAYLOAD, QLatin1Char('p'));
    QTimer writer;
    QObject::connect(&writer, &QTimer::timeout, [&] {
        if (!store.keysLoaded())
            return;
        for (int i = 0; i < BATCH / 4; ++i, ++next)
            store.save({tag + QStringLiteral("-%1").arg(next, 6, 10, QLatin1Char('0')), payload, next});
    });
    writer.start(1);
    return app.exec();
}

quint32 bigEndian32(const QByteArray& bytes, int at)
{
    return (quint32(quint8(bytes.at(at))) << 24) | (quint32(quint8(bytes.at(at + 1))) << 16)
           | (quint32(quint8(bytes.at(at + 2))) << 8) | quint32(quint8(bytes.at(at + 3)));
}

// What a rollback journal holds: nothing (absent, or not synced yet: the
// engine then ignores it), or page records already synced, the database
// file being overwritten from them.
struct Journal {
    int records = 0;
    qint64 size = 0;

    static Journal read(const QString& path)
    {
        static const QByteArray MAGIC = QByteArray::fromHex("d9d505f920a163d7");
        Journal journal;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return journal;
        const QByteArray header = file.read(28);
        journal.size = file.size();
        if (header.size() < 28 || !header.startsWith(MAGIC))
            return journal;
        const quint32 sector = bigEndian32(header, 20);
        const quint32 page = bigEndian32(header, 24);
        // A record is the page number, the page and a checksum.
        const qint64 whole = page ? (journal.size - qint64(sector)) / (qint64(page) + 8) : 0;
        journal.records = int(std::min<qint64>(bigEndian32(header, 8), std::max<qint64>(whole, 0)));
        return journal;
    }
};
}

class TestQueuedPersistorCrash : public QObject {
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }
    void killedWriterLosesNoReportedCommit_data();
    void killedWriterLosesNoReportedCommit();

private:
    QString path() const { return f.docs + "/app_modifgeom_edition.sqlite"; }
    // One writer, killed once `due` holds; the keys it reported committed.
    // `killedWithPages` tells whether its journal held synced pages then.
    QStringList runAndKill(const QString& tag, const std::function<bool(int committed)>& due, bool* killedWithPages);
    // `exact`: the batch cut short left nothing behind, so the file holds the
    // reported commits and nothing else.
    void checkFile(const QSet<QString>& committed, bool exact);

    StorageFixture f;
};

QStringList TestQueuedPersistorCrash::runAndKill(const QString& tag, const std::function<bool(int)>& due,
                                                 bool* killedWithPages)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({WRITER_ARG, f.docs, tag});
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start();
    if (!child.waitForStarted(5000))
        return {};
    QStringList committed;
    QByteArray pending;
    auto readLines = [&] {
        pending += child.readAllStandardOutput();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("C "))
                committed << QString::fromLatin1(line.mid(2));
        }
    };
    QElapsedTimer t;
    t.start();
    for (int turn = 0; t.elapsed() < 5000; ++turn) {
        // The output is drained now and then, so that the writer never waits on it.
        if (turn % 64 == 0) {
            child.waitForReadyRead(0);
            readLines();
        }
        if (due(int(committed.size())))
            break;
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(5000);
    readLines();
    if (killedWithPages)
        *killedWithPages = Journal::read(path() + "-journal").records > 0;
    return committed;
}

void TestQueuedPersistorCrash::checkFile(const QSet<QString>& committed, bool exact)
{
    const auto check = StorageFixture::query(path(), "PRAGMA integrity_check");
    QVERIFY(!check.isEmpty());
    QCOMPARE(check.first().first().toString(), QStringLiteral("ok"));
    QSet<QString> stored;
    for (const QVariantList& row : StorageFixture::query(path(), "SELECT key FROM items"))
        stored.insert(row.first().toString());
    for (const QString& key : committed)
        QVERIFY2(stored.contains(key), qPrintable(key));
    if (exact)
        QCOMPARE(stored, committed);
    // The store opens the file again with every stored key.
    {
        ItemPersistor reopened(ConnectionPool::MODIFGEOM_EDITION_DB, {}, true);
        QVERIFY(StorageFixture::waitReady(reopened));
        QCOMPARE(reopened.keysInDB(), stored);
    }
    // The next writer finds the file as a restarted client would.
    ConnectionPool::getInstance()->closeASyncConnection(ConnectionPool::MODIFGEOM_EDITION_DB);
}

void TestQueuedPersistorCrash::killedWriterLosesNoReportedCommit_data()
{
    QTest::addColumn<bool>("whileJournaled");
    QTest::addColumn<int>("kills");
    QTest::newRow("while the journal holds synced pages") << true << 3;
    QTest::newRow("at random moments") << false << 8;
}

void TestQueuedPersistorCrash::killedWriterLosesNoReportedCommit()
{
    QFETCH(bool, whileJournaled);
    QFETCH(int, kills);
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    // A writer also reports the keys it found stored when it started.
    QSet<QString> committed;
    int landed = 0;
    for (int attempt = 0; landed < kills && attempt < kills * 6; ++attempt) {
        const QString tag = QStringLiteral("r%1").arg(attempt);
        bool withPages = false;
        QStringList run;
        if (whileJournaled) {
            const QString journal = path() + "-journal";
            // After a few commits, the first moment the file is being overwritten.
            run = runAndKill(
                tag, [&](int done) { return done >= BATCH && Journal::read(journal).records > 0; }, &withPages);
        } else {
            // Some time after the first commit: before, inside or between batches.
            QElapsedTimer since;
            const int delay = random.bounded(120);
            run = runAndKill(
                tag,
                [&](int done) {
                    if (!since.isValid() && done > 0)
                        since.start();
                    return since.isValid() && since.elapsed() >= delay;
                },
                &withPages);
        }
        QVERIFY2(!run.isEmpty(), qPrintable("seed " + QString::number(seed)));
        committed.unite(QSet<QString>(run.cbegin(), run.cend()));
        // Earlier batches were all reported before this one began.
        checkFile(committed, whileJournaled && withPages);
        if (QTest::currentTestFailed()) {
            qWarning("seed %u, kill %d", seed, attempt);
            return;
        }
        // A kill that came a moment too late for the journal is tried again.
        if (!whileJournaled || withPages)
            ++landed;
    }
    QCOMPARE(landed, kills);
}

int main(int argc, char** argv)
{
    if (argc >= 4 && qstrcmp(argv[1], WRITER_ARG) == 0)
        return runWriter(argc, argv);
    QCoreApplication app(argc, argv);
    TestQueuedPersistorCrash test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QueuedPersistorCrash.moc"
