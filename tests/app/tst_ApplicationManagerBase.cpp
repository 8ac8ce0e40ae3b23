/*
 * Checks what choosing an application sets up, and how the log file writer waits for its
 * permission and then rewrites its file on later ticks. setApplicationModel() derives the base
 * URL, the database prefix and the proxy path from the model's URL, and the last two are
 * process-wide statics. The writer takes its text from DebugLogger's cache. init() and cleanup()
 * therefore reset these statics and point the documents root at a temporary folder.
 */
#include "app/shell/ApplicationManagerBase.h"
#include "app/shell/LogFileWriter.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/model/ServerConfig.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/StorageEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_ApplicationManagerBase : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void choiceSetsPrefixBaseUrlAndProxyPath_data();
    void choiceSetsPrefixBaseUrlAndProxyPath();
    void baseUrlSetComesAfterTheBaseUrl();
    void logFileIsNotWrittenBeforeThePermission();
    void logFileIsRewrittenOnEveryTickWithTheCachedLines();

private:
    // One folder serves the whole class, which is why init() removes the log file left by an
    // earlier test.
    QTemporaryDir m_dir;
};

void tst_ApplicationManagerBase::init()
{
    QVERIFY(m_dir.isValid());
    StorageEnvironment::setDocumentsRoot(m_dir.path());
    QFile::remove(m_dir.filePath(LogFileWriter::FILE_NAME));
    ServerConfig::resetRunState();
    DebugLogger::reset();
}

void tst_ApplicationManagerBase::cleanup()
{
    StorageEnvironment::reset();
    ServerConfig::resetRunState();
    PersistorBase::PREFIX_APPNAME = QString();
}

void tst_ApplicationManagerBase::choiceSetsPrefixBaseUrlAndProxyPath_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("proxyUrl");
    QTest::addColumn<QString>("fullProxyPath");
    // The same application with and without its final "/" shares the base URL
    // but not the databases.
    QTest::newRow("no slash") << "http://h/app" << QString() << QString();
    QTest::newRow("slash") << "http://h/app/" << "/cgi-bin/imageproxy.pl?url="
                           << "http://h/app//cgi-bin/imageproxy.pl?url=";
}

void tst_ApplicationManagerBase::choiceSetsPrefixBaseUrlAndProxyPath()
{
    QFETCH(QString, url);
    QFETCH(QString, proxyUrl);
    QFETCH(QString, fullProxyPath);
    // Set before the choice, because the full path is worked out inside setApplicationModel().
    ServerConfig::PROXY_URL = proxyUrl;
    ApplicationManagerBase manager;
    ApplicationModel model;
    model.setUrl(url);
    manager.setApplicationModel(model);
    QCOMPARE(manager.baseUrl(), QStringLiteral("http://h/app/"));
    // The hash covers the URL as given, not the base URL. Hashing the completed form would send an
    // application entered without its final "/" to other databases.
    QCOMPARE(PersistorBase::PREFIX_APPNAME,
             QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex()));
    QCOMPARE(ServerConfig::FULL_PROXY_PATH, fullProxyPath);
    QCOMPARE(DebugLogger::cacheLog().back().message(),
             ApplicationManagerBase::DB_PREFIX_LOG + PersistorBase::PREFIX_APPNAME);
    QVERIFY(ApplicationManagerBase::databasePrefix("http://h/app")
            != ApplicationManagerBase::databasePrefix("http://h/app/"));
}

void tst_ApplicationManagerBase::baseUrlSetComesAfterTheBaseUrl()
{
    ApplicationManagerBase manager;
    QString seen;
    // Reads the base URL from inside the listener: if the event came before the assignment, seen
    // would not hold the new address.
    manager.addEventListener(ApplicationManagerBase::BASE_URL_SET, [&](Event&) { seen = manager.baseUrl(); });
    ApplicationModel model;
    model.setUrl("https://h:8443/a");
    manager.setApplicationModel(model);
    QCOMPARE(seen, QStringLiteral("https://h:8443/a/"));
    // The model keeps its URL as given; the final "/" is added to the base URL alone.
    QCOMPARE(manager.applicationModel()->url(), QStringLiteral("https://h:8443/a"));
}

void tst_ApplicationManagerBase::logFileIsNotWrittenBeforeThePermission()
{
    int asked = 0;
    bool grant = false;
    // Answers at once, inside the request, so the counts below can be checked right after each
    // tick.
    LogFileWriter writer([&](const QString& path, std::function<void(bool)> answer) {
        QCOMPARE(path, m_dir.filePath("orvik-mobile-log.txt"));
        ++asked;
        answer(grant);
    });
    DebugLogger::info("avant");
    writer.tick();
    writer.tick();
    // A refusal is asked again on the next tick; nothing is written meanwhile.
    QCOMPARE(asked, 2);
    QVERIFY(!QFile::exists(writer.filePath()));
    grant = true;
    // The tick that obtains the permission does not write yet. The next one writes without asking
    // again, hence 3 questions over 4 ticks.
    writer.tick();
    QVERIFY(writer.permissionGranted());
    QVERIFY(!QFile::exists(writer.filePath()));
    writer.tick();
    QCOMPARE(asked, 3);
    QVERIFY(QFile::exists(writer.filePath()));
}

void tst_ApplicationManagerBase::logFileIsRewrittenOnEveryTickWithTheCachedLines()
{
    // With the permission already granted, the writer needs no function to ask for it.
    StorageEnvironment::setStoragePermissionGranted(true);
    LogFileWriter writer;
    writer.setInterval(20);
    DebugLogger::info("première ligne");
    DebugLogger::info("seconde ligne");
    QTRY_VERIFY(QFile::exists(writer.filePath()));
    QFile file(writer.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    QStringList expected;
    // The cache is read after the file, so the comparison holds as long as nothing is logged in
    // between.
    for (const auto& m : DebugLogger::cacheLog())
        expected << m.fullMessage();
    QCOMPARE(text, expected.join('\n'));
    QVERIFY(!text.endsWith('\n'));
    // Nothing new logged: the file is still written again.
    QVERIFY(QFile::remove(writer.filePath()));
    QTRY_VERIFY(QFile::exists(writer.filePath()));
}

QTEST_GUILESS_MAIN(tst_ApplicationManagerBase)
#include "tst_ApplicationManagerBase.moc"
