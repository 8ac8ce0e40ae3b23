/*
 * Runs MultimediaSender against a local FakeServer and checks which outcomes count as sent, which
 * are retried and which are reported. The static helpers for extension, names, address and
 * percentage are tested alone, from tables. The upload tests construct a sender, which starts by
 * itself, wait until it is finished, then compare three views: the callbacks, the log and what the
 * server received. The rule behind them is that a send is repeated only when the server answered
 * with a refusal or could not be reached; once the file may have arrived, a repeat could store it
 * twice.
 */
#include "plugins/multimedia/MultimediaSender.h"

#include "app/shell/OrvikMobileGP.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/LoaderNetwork.h"
#include "protocol/model/ServerConfig.h"

#include "../layers/TestSession.h"
#include "../mapcore/LogCapture.h"
#include "FakeServer.h"

#include <QtTest>

namespace {
// The length is given explicitly: 4 opening bytes, 10 of text and the 2-byte end marker make 16.
const QByteArray JPEG = QByteArray("\xFF\xD8\xFF\xE0photo-body\xFF\xD9", 16);
}

// The tests share no sender: each builds its own, and only m_server is common to them.
class tst_MultimediaSender : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void extensionFromTheBytes_data();
    void extensionFromTheBytes();
    void namesFromTheUploadDirectory_data();
    void namesFromTheUploadDirectory();
    void temporaryFileNameCountsMonthAndWeekdayFromZero();
    void uploadAddressFromTheServerSettings_data();
    void uploadAddressFromTheServerSettings();
    void percentageRoundsHalvesUp();

    void multipartUploadWithProgress();
    void emptyBytesCountAsDoneWithoutPosting();
    void retriesUntilTheServerAccepts();
    void uploadRefusedFourTimesIsReportedAndNotDone();
    void errorAnswerWithSuccessStatusCountsAsDone();
    void unwritableTemporaryFileIsReported();
    void lostAnswerIsReportedAndNeverSentAgain_data();
    void lostAnswerIsReportedAndNeverSentAgain();
    void refusedConnectionIsSentAgain();

private:
    // Runs the event loop until the sender is finished or 10 seconds have passed. A false result
    // means it hung, so tests check it before looking at anything else.
    bool waitFinished(MultimediaSender& sender) { return QTest::qWaitFor([&] { return sender.isFinished(); }, 10000); }

    // Replaced before each test and data row, so the request and upload counts start from zero.
    std::unique_ptr<FakeServer> m_server;
};

// The server listens before the session is opened on it.
void tst_MultimediaSender::init()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    openTestSession(*m_server);
}

void tst_MultimediaSender::cleanup()
{
    m_server.reset();
}

// The lengths matter where the bytes contain zeros: without them QByteArray would stop at the
// first one.
void tst_MultimediaSender::extensionFromTheBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("extension");
    QTest::newRow("jpeg end marker") << JPEG << "jpg";
    // The marker byte D9 is still recognised when one padding byte follows it.
    QTest::newRow("end marker then padding") << QByteArray("\xFF\xD8xx\xD9\x00", 6) << "jpg";
    // The literal is split because \x18 followed by f would be read as a single, longer hex
    // escape.
    QTest::newRow("video") << QByteArray("\x00\x00\x00\x18" "ftyp3gp4", 12) << "3gp";
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10) << "png";
    // A lone D9 is too short to be an end marker, so it gets the same answer as the video bytes.
    QTest::newRow("one byte") << QByteArray("\xD9", 1) << "3gp";
}

void tst_MultimediaSender::extensionFromTheBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, extension);
    QCOMPARE(MultimediaSender::extensionOf(bytes), extension);
}

// The last two segments of the directory give the two names, with either kind of slash:
// D:\mm\Arbres\12 gives Arbres and 12.
void tst_MultimediaSender::namesFromTheUploadDirectory_data()
{
    QTest::addColumn<QString>("uploadDir");
    QTest::addColumn<QString>("imgUrl");
    QTest::addColumn<QString>("stem");
    QTest::newRow("backslashes") << "D:\\mm\\Arbres\\12" << "Arbres" << "12";
    QTest::newRow("slashes") << "/data/mm/Arbres/12" << "Arbres" << "12";
    // After a closing separator the last segment is empty, so the stem is empty and photos becomes
    // the name before it.
    QTest::newRow("ends with its separator") << "E:\\data\\photos\\" << "photos" << "";
    // With a single segment, both names take it.
    QTest::newRow("no separator") << "photos" << "photos" << "photos";
}

void tst_MultimediaSender::namesFromTheUploadDirectory()
{
    QFETCH(QString, uploadDir);
    QFETCH(QString, imgUrl);
    QFETCH(QString, stem);
    const MultimediaSender::Names names = MultimediaSender::namesOf(uploadDir);
    QCOMPARE(names.imgUrl, imgUrl);
    QCOMPARE(names.fileNameStem, stem);
}

// The parts are joined without leading zeros: 2025, month 0, weekday 0, 9, 7 and 3 give 202500973.
// The second date gives month 11 and weekday 6, then 23, 59 and 58. The day of the month is not
// part of the name.
void tst_MultimediaSender::temporaryFileNameCountsMonthAndWeekdayFromZero()
{
    // Sunday 5 January 2025, 09:07:03.
    QCOMPARE(MultimediaSender::tempFileName(QDateTime(QDate(2025, 1, 5), QTime(9, 7, 3)), "jpg"),
             QStringLiteral("IMG202500973.jpg"));
    // Saturday 20 December 2025, 23:59:58.
    QCOMPARE(MultimediaSender::tempFileName(QDateTime(QDate(2025, 12, 20), QTime(23, 59, 58)), "3gp"),
             QStringLiteral("IMG2025116235958.3gp"));
}

// A complete address is used as it is, and a path is put behind the server address. With no upload
// path, the last segment of the CGI address is replaced by upload.pl, which keeps the script in
// the same folder.
void tst_MultimediaSender::uploadAddressFromTheServerSettings_data()
{
    QTest::addColumn<QString>("uploadPath");
    QTest::addColumn<QString>("cgiAddress");
    QTest::addColumn<QString>("url");
    QTest::newRow("absolute upload path") << "https://media.example.org/up.pl" << "/cgi-bin/net2java.pl"
                                          << "https://media.example.org/up.pl";
    QTest::newRow("relative upload path") << "/scripts/up.pl" << "/cgi-bin/net2java.pl"
                                          << "http://srv.example.org/scripts/up.pl";
    QTest::newRow("no upload path") << "" << "/orvik/cgi/net2java.pl" << "http://srv.example.org/orvik/cgi/upload.pl";
}

void tst_MultimediaSender::uploadAddressFromTheServerSettings()
{
    QFETCH(QString, uploadPath);
    QFETCH(QString, cgiAddress);
    QFETCH(QString, url);
    auto config = std::make_shared<ServerConfig>();
    config->setServerAddress(QStringLiteral("http://srv.example.org"));
    config->setUploadPath(uploadPath);
    config->setCgiAddress(cgiAddress);
    // uploadUrl() takes no arguments; it reads the settings from this shared factory, so they must
    // be installed before the call.
    FormatterFactory::getInstance()->setServerConfig(config);
    QCOMPARE(MultimediaSender::uploadUrl(), url);
}

// 1 of 8 is 12.5 and becomes 13, while 1 of 3 is 33.3 and becomes 33. A total of zero gives 0
// instead of a division by zero.
void tst_MultimediaSender::percentageRoundsHalvesUp()
{
    QCOMPARE(MultimediaSender::percentage(1, 8), 13);
    QCOMPARE(MultimediaSender::percentage(1, 3), 33);
    QCOMPARE(MultimediaSender::percentage(200, 200), 100);
    QCOMPARE(MultimediaSender::percentage(5, 0), 0);
}

// Covers the whole successful path: one request, the arguments handed back to the callback
// unchanged, and the names the sender keeps for its caller.
void tst_MultimediaSender::multipartUploadWithProgress()
{
    LogCapture log;
    OrvikMobileGP application;
    QVariantList received;
    int calls = 0;
    // 307,202 bytes, big enough for progress to be reported on the way; the last two make it a
    // jpg.
    const QByteArray big = QByteArray(300 * 1024, 'x') + QByteArray("\xFF\xD9", 2);
    MultimediaSender sender(
        QStringLiteral("/data/mm/Ecoles/3"), big,
        [&](const QVariantList& args) {
            // Recorded before the check below, because a failing QVERIFY returns from this lambda,
            // not from the test.
            received = args;
            ++calls;
            QVERIFY(!application.isLoading());
        },
        QVariantList{QStringLiteral("a"), 2}, &application);
    QVERIFY(waitFinished(sender));
    QCOMPARE(calls, 1);
    QCOMPARE(received, (QVariantList{QStringLiteral("a"), 2}));
    QVERIFY(sender.succeeded());

    const QList<FakeUpload> uploads = m_server->uploads();
    QCOMPARE(uploads.size(), 1);
    const FakeUpload& upload = uploads.first();
    QCOMPARE(upload.fieldName, QStringLiteral("myfile"));
    QVERIFY(upload.data == big);
    QVERIFY(upload.fileName.startsWith("IMG") && upload.fileName.endsWith(".jpg"));
    QCOMPARE(upload.uploadDir, QStringLiteral("/data/mm/Ecoles/3"));
    QCOMPARE(upload.extension, QStringLiteral("jpg"));
    // The target name is the stem of the directory, an underscore and the time in milliseconds, so
    // for /data/mm/Ecoles/3 it begins with 3_.
    QVERIFY(upload.targetName.startsWith("3_"));
    QCOMPARE(upload.targetName, sender.filesName);
    QCOMPARE(sender.imgUrl, QStringLiteral("Ecoles"));
    // Skips the two characters of 3_ to read the time; the next line allows a minute of difference
    // from now.
    const qint64 stamp = sender.filesName.mid(2).toLongLong();
    QVERIFY(qAbs(stamp - QDateTime::currentMSecsSinceEpoch()) < 60000);
    QCOMPARE(m_server->storedUploads(QStringLiteral("/data/mm/Ecoles/3")).size(), 1);

    // How many progress lines appear depends on how the network takes the data, so only a minimum
    // is required.
    QVERIFY(log.count("Envoi ... ") >= 1);
    QVERIFY(log.count("Envoi ... 100%") >= 1);
    QCOMPARE(log.count("Envoi multimédia vers /data/mm/Ecoles/3 à l'URL " + m_server->uploadUrl().toString()), 1);
}

// With nothing to send, the sender logs a warning and reports completion without contacting the
// server.
void tst_MultimediaSender::emptyBytesCountAsDoneWithoutPosting()
{
    LogCapture log;
    int calls = 0;
    MultimediaSender sender(QStringLiteral("/data/mm/Ecoles/3"), QByteArray(), [&] { ++calls; });
    // The callback must not run inside the constructor, where the caller doesn't have its sender
    // yet; it comes later, through the event loop.
    QCOMPARE(calls, 0);
    QVERIFY(waitFinished(sender));
    QCOMPARE(calls, 1);
    QVERIFY(log.has("WARN", "Impossible de déterminer le ByteArray à envoyer"));
    QCOMPARE(m_server->requestCount(), 0);
}

void tst_MultimediaSender::retriesUntilTheServerAccepts()
{
    LogCapture log;
    // The first three requests fail with status 500, so the fourth and last permitted attempt is
    // the one accepted.
    m_server->failPath(FakeServer::UPLOAD_PATH, FakeFault::status(500), 3);
    int calls = 0;
    int errors = 0;
    MultimediaSender sender(QStringLiteral("E:\\data\\photos\\"), JPEG, [&] { ++calls; }, nullptr, -1, -1,
                            [&] { ++errors; });
    QVERIFY(waitFinished(sender));
    QCOMPARE(calls, 1);
    QCOMPARE(errors, 0);
    QCOMPARE(sender.retryCount(), 3);
    QCOMPARE(log.count("Nouvelle tentative 1 / 3"), 1);
    QCOMPARE(log.count("Nouvelle tentative 2 / 3"), 1);
    QCOMPARE(log.count("Nouvelle tentative 3 / 3"), 1);
    // uploads() includes the refused attempts, storedUploads() only what the server kept.
    QCOMPARE(m_server->uploads().size(), 4);
    QCOMPARE(m_server->storedUploads().size(), 1);
    // The directory ends with its separator, so the stem is empty and the name starts with the
    // underscore.
    QVERIFY(m_server->storedUploads().first().targetName.startsWith("_"));
    QVERIFY(m_server->storedUploads().first().data == JPEG);
}

// One attempt and three retries make four. The error callback runs once, after the last of them,
// and not for each refusal.
void tst_MultimediaSender::uploadRefusedFourTimesIsReportedAndNotDone()
{
    LogCapture log;
    OrvikMobileGP application;
    // A refused upload is not an upload: only 2xx counts.
    m_server->failPath(FakeServer::UPLOAD_PATH, FakeFault::status(403), -1);
    int calls = 0;
    int errors = 0;
    MultimediaSender sender(QStringLiteral("/data/mm/Ecoles/3"), JPEG, [&] { ++calls; }, &application, -1, -1,
                            [&] { ++errors; });
    QVERIFY(waitFinished(sender));
    QCOMPARE(calls, 0);
    QCOMPARE(errors, 1);
    QVERIFY(!sender.succeeded());
    QCOMPARE(m_server->uploads().size(), 4);
    QCOMPARE(m_server->storedUploads().size(), 0);
    QCOMPARE(log.count("Nouvelle tentative "), 3);
    QVERIFY(log.has("ERROR", "Erreur: ioError"));
    // The loading state has to be cleared on failure too, or the application would go on looking
    // busy.
    QVERIFY(!application.isLoading());
}

// The status alone decides: an error described in the body of a successful answer causes no retry,
// and the completion callback runs.
void tst_MultimediaSender::errorAnswerWithSuccessStatusCountsAsDone()
{
    m_server->failPath(FakeServer::UPLOAD_PATH, FakeFault::error(12), 1);
    int calls = 0;
    MultimediaSender sender(QStringLiteral("/data/mm/Ecoles/3"), JPEG, [&] { ++calls; });
    QVERIFY(waitFinished(sender));
    QCOMPARE(calls, 1);
    QCOMPARE(sender.retryCount(), 0);
}

// Failing to write the temporary file ends the send before any request, and a retry is not
// attempted.
void tst_MultimediaSender::unwritableTemporaryFileIsReported()
{
    LogCapture log;
    const QByteArray saved = qgetenv("TMPDIR");
    // The temporary folder is a plain file: nothing can be written under it.
    QTemporaryFile notAFolder;
    QVERIFY(notAFolder.open());
    // QTemporaryFile has a name only once it is open, and it was created while the old folder was
    // still in force.
    qputenv("TMPDIR", notAFolder.fileName().toLocal8Bit());
    int calls = 0;
    int errors = 0;
    MultimediaSender sender(QStringLiteral("/data/mm/Ecoles/3"), JPEG, [&] { ++calls; }, nullptr, -1, -1,
                            [&] { ++errors; });
    // The result is kept instead of checked here: a failing QVERIFY would return before TMPDIR is
    // put back and spoil the tests that follow.
    const bool finished = waitFinished(sender);
    if (saved.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
    QVERIFY(finished);
    QCOMPARE(calls, 0);
    QCOMPARE(errors, 1);
    QVERIFY(log.has("ERROR", MultimediaSender::TEMP_FILE_ERROR));
    QCOMPARE(m_server->requestCount(), 0);
}

// A transferTimeout of 0 leaves the current setting alone.
void tst_MultimediaSender::lostAnswerIsReportedAndNeverSentAgain_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<int>("transferTimeout");
    // The script had the whole file each time; only its answer never arrived whole.
    QTest::newRow("connection closed after the body") << FakeFault::closeAfterBody() << 0;
    QTest::newRow("answer cut short") << FakeFault::truncated() << 0;
    // The 20-second delay is longer than both the 300 ms timeout and the 10 seconds of
    // waitFinished(), so only the timeout can end the send.
    QTest::newRow("no answer in time") << FakeFault::delay(20000) << 300;
}

// Neither success nor refusal is known here, so the sender reports an unconfirmed upload and
// stops.
void tst_MultimediaSender::lostAnswerIsReportedAndNeverSentAgain()
{
    QFETCH(FakeFault, fault);
    QFETCH(int, transferTimeout);
    LogCapture log;
    OrvikMobileGP application;
    // The timeout is shared by all loaders; it is restored below before the first check that could
    // leave the test.
    const int savedTimeout = LoaderNetwork::transferTimeout();
    if (transferTimeout > 0)
        LoaderNetwork::setTransferTimeout(transferTimeout);
    // The fault applies once. A second attempt would therefore succeed and show up as an extra
    // upload, which the count below would catch.
    m_server->failPath(FakeServer::UPLOAD_PATH, fault, 1);
    int calls = 0;
    int errors = 0;
    // Large enough to go out in several writes, as a real photo does.
    const QByteArray photo = QByteArray(200 * 1024, 'p') + QByteArray("\xFF\xD9", 2);
    MultimediaSender sender(QStringLiteral("/data/mm/Ecoles/3"), photo, [&] { ++calls; }, &application, -1, -1,
                            [&] { ++errors; });
    const bool finished = waitFinished(sender);
    LoaderNetwork::setTransferTimeout(savedTimeout);
    QVERIFY(finished);
    QCOMPARE(calls, 0);
    QCOMPARE(errors, 1);
    QVERIFY(!sender.succeeded());
    QCOMPARE(sender.retryCount(), 0);
    // Exactly one copy reached the server, whole.
    QCOMPARE(m_server->uploads().size(), 1);
    QVERIFY(m_server->uploads().first().data == photo);
    // Whether the server kept the file depends on the fault, so none or one is accepted; two would
    // be the duplicate this rule prevents.
    QVERIFY(m_server->storedUploads().size() <= 1);
    QCOMPARE(log.count("Nouvelle tentative "), 0);
    QVERIFY(log.has("ERROR", MultimediaSender::NOT_CONFIRMED_ERROR));
    QVERIFY(!application.isLoading());

    // A later upload still goes out once: nothing of the first one is left to resend.
    int laterCalls = 0;
    // A different directory keeps the two uploads apart; the total of 2 shows that the first was
    // not resent along with this one.
    MultimediaSender later(QStringLiteral("/data/mm/Ecoles/4"), JPEG, [&] { ++laterCalls; });
    QVERIFY(waitFinished(later));
    QCOMPARE(laterCalls, 1);
    QCOMPARE(m_server->uploads().size(), 2);
    QCOMPARE(m_server->storedUploads(QStringLiteral("/data/mm/Ecoles/4")).size(), 1);
}

// The counterpart of the lost answer: when no connection is made, the file can't have arrived, so
// all retries are used.
void tst_MultimediaSender::refusedConnectionIsSentAgain()
{
    LogCapture log;
    // Nothing listens: no attempt can have reached a server.
    m_server->close();
    int calls = 0;
    int errors = 0;
    MultimediaSender sender(QStringLiteral("/data/mm/Ecoles/3"), JPEG, [&] { ++calls; }, nullptr, -1, -1,
                            [&] { ++errors; });
    QVERIFY(waitFinished(sender));
    QCOMPARE(calls, 0);
    QCOMPARE(errors, 1);
    QCOMPARE(sender.retryCount(), MultimediaSender::MAX_RETRY);
    QCOMPARE(log.count("Nouvelle tentative "), 3);
    QVERIFY(log.has("ERROR", "Erreur: ioError"));
    // The two failures carry different messages, so a user told of a plain error knows that the
    // file was not left in doubt.
    QVERIFY(!log.has("ERROR", MultimediaSender::NOT_CONFIRMED_ERROR));
}

QTEST_MAIN(tst_MultimediaSender)
#include "tst_MultimediaSender.moc"
