#include "StorageTestSupport.h"

#include <QProcess>

#include <csignal>
#include <cstdio>

namespace {
const char* const WRITER_ARG = "--crash-writer";

// The child: writes items without end through a store of user data and
// reports each key once its batch is committed.
int runWriter(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    StorageEnvironment::setDocumentsRoot(QString::fromLocal8Bit(argv[2]));
    TraceLogger::setSink([](const QString&) {});
    QueuedPersistor::setIntervals(20, 50, 0);
    ItemPersistor store(ConnectionPool::MODIFGEOM_EDITION_DB, {}, true);
    store.QUEUE_SIZE = 20;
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
    const QString payload(400, QLatin1Char('p'));
    QTimer writer;
    QObject::connect(&writer, &QTimer::timeout, [&] {
        if (!store.keysLoaded())
            return;
        for (int i = 0; i < 10; ++i, ++next)
            store.save({QStringLiteral("e%1").arg(next, 6, 10, QLatin1Char('0')), payload, next});
    });
    writer.start(1);
    return app.exec();
}
}

class TestQueuedPersistorCrash : public QObject {
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }
    void killedDuringFlushKeepsCommittedObjects();

private:
    StorageFixture f;
};

void TestQueuedPersistorCrash::killedDuringFlushKeepsCommittedObjects()
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({WRITER_ARG, f.docs});
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start();
    QVERIFY(child.waitForStarted(5000));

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
    while (committed.size() < 300 && t.elapsed() < 8000) {
        child.waitForReadyRead(100);
        readLines();
    }
    QVERIFY2(committed.size() >= 300, qPrintable(QString::number(committed.size())));
    // Killed while a batch is open: its rollback journal is on disk.
    const QString path = f.docs + "/app_modifgeom_edition.sqlite";
    const QString journal = path + "-journal";
    bool inBatch = false;
    for (t.restart(); !inBatch && t.elapsed() < 3000;)
        inBatch = QFileInfo::exists(journal);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(inBatch);
    QVERIFY(child.waitForFinished(5000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    readLines();

    const auto check = StorageFixture::query(path, "PRAGMA integrity_check");
    QVERIFY(!check.isEmpty());
    QCOMPARE(check.first().first().toString(), QStringLiteral("ok"));
    QSet<QString> stored;
    for (const QVariantList& row : StorageFixture::query(path, "SELECT key FROM items"))
        stored.insert(row.first().toString());
    for (const QString& key : std::as_const(committed))
        QVERIFY2(stored.contains(key), qPrintable(key));

    // The store opens the file again with every committed key.
    ItemPersistor reopened(ConnectionPool::MODIFGEOM_EDITION_DB, {}, true);
    QVERIFY(StorageFixture::waitReady(reopened));
    QCOMPARE(reopened.keysInDB(), stored);
}

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], WRITER_ARG) == 0)
        return runWriter(argc, argv);
    QCoreApplication app(argc, argv);
    TestQueuedPersistorCrash test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QueuedPersistorCrash.moc"
