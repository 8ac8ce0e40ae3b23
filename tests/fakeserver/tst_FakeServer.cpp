/*
 * Runs FakeServer against real clients: Qt's network classes, a hand-written socket request, and
 * the standalone program in its own process. Most tests set answers, files or faults on the
 * server, send a request, then compare what the client got with what the server recorded. Each
 * test starts with a new server and network manager, so recorded requests and faults never carry
 * over. Client and server share one thread, so a test must keep the event loop running while it
 * waits, or no answer can arrive.
 */
#include "FakeServer.h"
#include "MultipartForm.h"

#include <QtTest>

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QXmlStreamReader>

// What a real client saw of one exchange.
struct Exchange {
    // Stays 0 when no HTTP status arrived, as with a refused connection.
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Counted from the call to finish(), not from the moment the request was sent.
    qint64 elapsedMs = 0;
    int arrivals = 0; // readyRead signals: how many reads the body took
};

// A document that is empty or stops before its root closes ends in a reader error, so it counts as
// not well formed.
static bool isWellFormedXml(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// Root element name and its attribute "code", read from an XML answer.
static QPair<QString, QString> rootAndCode(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    while (!reader.atEnd()) {
        // Only the first start element is looked at, so the rest of the document may be broken
        // without changing the result. A root with no code gives an empty second value, and a
        // document with no element gives two empty strings.
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return {reader.name().toString(), reader.attributes().value(QStringLiteral("code")).toString()};
    }
    return {};
}

// The '!' in USER is there to show that the command word comes from ACTION alone. ACTION decodes
// to BuildMap!EMPRISE=1@2, and the word is what stands before its first '!'.
static const QByteArray BUILD_MAP_BODY = "USER=a!b&ACTION=BuildMap!EMPRISE%3D1%402&PORT=80";

class TestFakeServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void servesSampleFiles_data();
    void servesSampleFiles();
    void sampleSettingsPointBackToTheServer();
    void refusesPathsOutsideTheRoot_data();
    void refusesPathsOutsideTheRoot();
    void decodesFormBodies_data();
    void decodesFormBodies();
    void answersCommandsFromTheTableAndRecordsThem();
    void handlerReceivesTheDecodedRequest();
    void injectsFaults_data();
    void injectsFaults();
    void faultsApplyToTheirScopeOnly();
    void delaysAnswersAfterRecordingTheRequest();
    void survivesAClientThatLeavesDuringADelay();
    void streamsLargeFilesInChunks();
    void recordsMultipartUploads();
    void waitForRequestsTimesOut();
    void refusesAPortInUse();
    void closesAndListensAgainOnTheSamePort();
    void standaloneExecutableServesTheSample();
    void standaloneExecutableRejectsAMissingRoot();

private:
    Exchange get(const QUrl &url);
    Exchange post(const QUrl &url, const QByteArray &body);
    // Waits for the reply, copies out what the tests need and schedules the reply for deletion, so
    // callers must not use the pointer after the event loop has run again.
    Exchange finish(QNetworkReply *reply);
    QPair<int, QByteArray> rawGet(quint16 port, const QByteArray &target);

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

// Runs before each test function, and again for each data row, which is why tests can expect exact
// request counts. The transfer timeout of 5 seconds is shorter than the 8 seconds that finish()
// waits, so a stalled transfer normally ends as a reply error and not as a wait that runs out.
void TestFakeServer::init()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_nam = std::make_unique<QNetworkAccessManager>();
    m_nam->setTransferTimeout(5000);
}

// The client goes first, so its replies and connections are gone before the server they talk to.
void TestFakeServer::cleanup()
{
    m_nam.reset();
    m_server.reset();
}

Exchange TestFakeServer::finish(QNetworkReply *reply)
{
    Exchange result;
    QElapsedTimer timer;
    timer.start();
    connect(reply, &QNetworkReply::readyRead, reply, [&result] { ++result.arrivals; });
    // A reply may already be done, for instance when the test ran the event loop itself. Its
    // finished signal would then have passed, and waiting for it would use up the full 8 seconds.
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // Goes on after the warning with whatever has arrived, so the caller's own checks report
        // the failure.
        if (!finished.wait(8000))
            qWarning("request did not finish");
    }
    result.elapsedMs = timer.elapsed();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Must come before the reply is deleted. It returns the whole body because nothing has read
    // from the reply until now.
    result.body = reply->readAll();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.error = reply->error();
    reply->deleteLater();
    return result;
}

Exchange TestFakeServer::get(const QUrl &url)
{
    return finish(m_nam->get(QNetworkRequest(url)));
}

Exchange TestFakeServer::post(const QUrl &url, const QByteArray &body)
{
    QNetworkRequest request(url);
    // Set by hand, since the body is passed as plain bytes and carries no type of its own.
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    return finish(m_nam->post(request, body));
}

// A GET written by hand, so that the target reaches the server exactly as given.
QPair<int, QByteArray> TestFakeServer::rawGet(quint16 port, const QByteArray &target)
{
    QTcpSocket socket;
    QByteArray received;
    connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Can be written before the connection is up: the socket keeps the bytes and sends them once
    // connected.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Tells whether a whole answer has arrived, going by its Content-Length and not by the
    // connection closing. It is tried again as data comes in.
    const auto complete = [&received] {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        static const QRegularExpression length(QStringLiteral("Content-Length: *(\\d+)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const auto match = length.match(QString::fromLatin1(received.left(end)));
        // The 4 is the length of the blank-line marker. For "HTTP/1.1 200 OK", "Content-Length: 6"
        // and the body "public", end is 34, so the answer is complete at 34 + 4 + 6 = 44 bytes.
        // Without a Content-Length it never counts as complete.
        return match.hasMatch() && received.size() >= end + 4 + match.captured(1).toLongLong();
    };
    // Status 0 matches no expected code, so an answer that does not complete fails the caller's
    // check.
    if (!QTest::qWaitFor(complete, 5000))
        return {0, received};
    // "HTTP/1.1 " takes 9 characters, so the three digits of the status start at index 9.
    const int status = received.mid(9, 3).toInt();
    return {status, received.mid(received.indexOf("\r\n\r\n") + 4)};
}

void TestFakeServer::servesSampleFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("bodyStart");

    QTest::newRow("config") << "/demo/xml/config.xml" << 200 << QByteArray("application/xml") << QByteArray("<?xml");
    QTest::newRow("theme") << "/demo/xml/theme.xml" << 200 << QByteArray("application/xml") << QByteArray("<?xml");
    // The escape ends at P, which is not a hex digit, so this is the byte 0x89 followed by "PNG".
    QTest::newRow("png") << "/demo/images/logo.png" << 200 << QByteArray("image/png") << QByteArray("\x89PNG");
    QTest::newRow("query ignored") << "/demo/images/position160.png?dummy=12" << 200 << QByteArray("image/png")
                                   << QByteArray("\x89PNG");
    // Type and body start are left empty in the 404 rows because the test compares them only for
    // status 200.
    QTest::newRow("missing file") << "/demo/xml/nothing.xml" << 404 << QByteArray() << QByteArray();
    QTest::newRow("missing application") << "/other/xml/config.xml" << 404 << QByteArray() << QByteArray();
    // A folder is answered like a file that does not exist: there is no listing and no index page.
    QTest::newRow("folder") << "/demo/xml/" << 404 << QByteArray() << QByteArray();
    QTest::newRow("root") << "/" << 404 << QByteArray() << QByteArray();
}

void TestFakeServer::servesSampleFiles()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, bodyStart);

    // The base address already ends in a slash, so the one that starts the path is dropped.
    const Exchange exchange = get(QUrl(m_server->baseUrl().toString() + path.mid(1)));
    QCOMPARE(exchange.status, status);
    if (status == 200) {
        QCOMPARE(exchange.contentType, contentType);
        QVERIFY(exchange.body.startsWith(bodyStart));
        if (contentType == "application/xml")
            QVERIFY(isWellFormedXml(exchange.body));
    }
    // Requests answered with 404 are recorded too, so the count is 1 for every row. The command
    // word stays null because a GET for a file is no command.
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(m_server->lastRequest().method, QStringLiteral("GET"));
    QVERIFY(m_server->lastRequest().commandWord.isNull());
}

// Checks that the served settings carry this server's own address in place of the token. The port
// can differ from run to run, so the addresses in the files can only be right if they are filled
// in when served.
void TestFakeServer::sampleSettingsPointBackToTheServer()
{
    QCOMPARE(m_server->applications(), QStringList{FakeServer::SAMPLE_APPLICATION});

    // resolved() replaces whatever follows the last slash, so this works only while the
    // application address ends in one.
    const Exchange config = get(m_server->applicationUrl().resolved(QUrl("xml/config.xml")));
    QCOMPARE(config.status, 200);
    QVERIFY(!config.body.contains(FakeServer::SERVER_URL_TOKEN));
    QXmlStreamReader reader(config.body);
    QString serverAddress, cgiAddress, folder;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("SERVER")) {
            serverAddress = reader.attributes().value("serverAddress").toString();
            cgiAddress = reader.attributes().value("cgiAddress").toString();
            folder = reader.attributes().value("folder").toString();
        }
    }
    // The loop above also ends on a parse error, in which case the addresses read so far could not
    // be relied on.
    QVERIFY(!reader.hasError());
    // Commands go to serverAddress + cgiAddress: that must be this server's command endpoint.
    QCOMPARE(QUrl(serverAddress + cgiAddress), m_server->commandUrl());
    QCOMPARE(QUrl(serverAddress + folder), m_server->applicationUrl());

    const Exchange theme = get(m_server->applicationUrl().resolved(QUrl("xml/theme.xml")));
    QCOMPARE(theme.status, 200);
    QVERIFY(!theme.body.contains(FakeServer::SERVER_URL_TOKEN));
    QVERIFY(theme.body.contains((m_server->applicationUrl().toString() + "images/position160.png").toUtf8()));
    QVERIFY(theme.body.contains("Commune de Démo"));
}

void TestFakeServer::refusesPathsOutsideTheRoot_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("dot dot") << QByteArray("/../secret.txt");
    // Goes down one folder and up two, so it ends above the root although it starts inside it.
    QTest::newRow("dot dot inside") << QByteArray("/app/../../secret.txt");
    QTest::newRow("encoded dots") << QByteArray("/%2e%2e/secret.txt");
    // The separators are encoded too, so a check for "../" made before decoding would not see
    // them.
    QTest::newRow("encoded slash") << QByteArray("/app/..%2f..%2fsecret.txt");
    QTest::newRow("backslash") << QByteArray("/app/..%5c..%5csecret.txt");
    // Has no dots at all: only following the link shows that the target lies elsewhere.
    QTest::newRow("link out of the root") << QByteArray("/out/secret.txt");
}

// Puts a real file just above the root, so a path that escaped would find something to serve. Each
// row uses its own folder and its own server.
void TestFakeServer::refusesPathsOutsideTheRoot()
{
    QFETCH(QByteArray, target);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("www/app"));
    QFile secret(dir.filePath("secret.txt"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("top secret");
    secret.close();
    QFile inside(dir.filePath("www/app/inside.txt"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.write("public");
    inside.close();
    // www/out points to the folder that holds www, so /out/secret.txt leads to the secret through
    // a path that looks as if it were inside the root.
    QVERIFY(QFile::link(dir.path(), dir.filePath("www/out")));

    FakeServer server(dir.filePath("www"));
    QVERIFY(server.listen());
    const auto answer = rawGet(server.port(), target);
    // Either refusal will do: the path may be rejected outright or treated as not found. The
    // content is checked as well, so an error page that quoted the file would fail.
    QVERIFY2(answer.first == 403 || answer.first == 404, QByteArray::number(answer.first));
    QVERIFY(!answer.second.contains("top secret"));
    // The same server still serves what is inside its root.
    QCOMPARE(rawGet(server.port(), "/app/inside.txt"), qMakePair(200, QByteArray("public")));
}

void TestFakeServer::decodesFormBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("keysAndValues");
    QTest::addColumn<QString>("word");

    QTest::newRow("map command") << BUILD_MAP_BODY
                                 << QStringList{"USER", "a!b", "ACTION", "BuildMap!EMPRISE=1@2", "PORT", "80"}
                                 << "BuildMap";
    // Percent codes are decoded as UTF-8, so %C3%89 becomes one É, while '+' stays a plus sign and
    // does not turn into a space.
    QTest::newRow("utf-8 and plus") << QByteArray("ACTION=Recherche!NAME%3DRue%20de%20l%27%C3%89glise+2")
                                    << QStringList{"ACTION", "Recherche!NAME=Rue de l'Église+2"} << "Recherche";
    // Repeated keys stay as separate pairs in the order sent, and a key without '=' gets an empty
    // value: "A=1&A=2&B=&C" gives four pairs.
    QTest::newRow("repeated key, empty and bare") << QByteArray("A=1&A=2&B=&C")
                                                  << QStringList{"A", "1", "A", "2", "B", "", "C", ""} << "";
    QTest::newRow("port request") << QByteArray("LOCATION=http%3A%2F%2Fh%2Fdemo%2F&PORT=GET_IT&RESPONSE_TYPE=xml")
                                  << QStringList{"LOCATION", "http://h/demo/", "PORT", "GET_IT", "RESPONSE_TYPE", "xml"}
                                  << "";
    QTest::newRow("word alone") << QByteArray("ACTION=GetServices") << QStringList{"ACTION", "GetServices"}
                                << "GetServices";
}

void TestFakeServer::decodesFormBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, keysAndValues);
    QFETCH(QString, word);

    // Calls the decoder directly first, so a failure here points to the decoding and not to the
    // transport.
    const QList<FakeRequest::Pair> pairs = FakeRequest::decodeForm(body);
    QStringList flat;
    for (const auto &pair : pairs)
        flat << pair.first << pair.second;
    QCOMPARE(flat, keysAndValues);

    // Through the server, the same body gives the same pairs and the command word.
    QVERIFY(post(m_server->commandUrl(), body).error == QNetworkReply::NoError);
    const FakeRequest recorded = m_server->lastRequest();
    QCOMPARE(recorded.pairs, pairs);
    QCOMPARE(recorded.commandWord, word);
    // Needs its own check because a null and an empty QString compare equal. Null means the
    // request was no command; empty means it was a command request without a word, as in the rows
    // that have no ACTION.
    QVERIFY(!recorded.commandWord.isNull());
}

void TestFakeServer::answersCommandsFromTheTableAndRecordsThem()
{
    const QByteArray mapAnswer = "<?xml version=\"1.0\"?><MAP><IMAGE url=\"m.png\"/></MAP>";
    // Answers are looked up by command word alone, so the arguments after '!' make no difference
    // to which one is sent.
    m_server->setAnswer("BuildMap", mapAnswer);
    const QDateTime before = QDateTime::currentDateTimeUtc();

    const Exchange map = post(m_server->commandUrl(), BUILD_MAP_BODY);
    QCOMPARE(map.status, 200);
    QCOMPARE(map.body, mapAnswer);
    QVERIFY(map.contentType.startsWith("text/xml"));

    const Exchange other = post(m_server->commandUrl(), "USER=a!b&ACTION=GetLegend!X%3D1");
    // A word with no entry in the table gets the default answer with a normal status, not an
    // error.
    QCOMPARE(other.body, FakeServer::DEFAULT_ANSWER);
    m_server->setDefaultAnswer("<DEFAULT/>");
    QCOMPARE(post(m_server->commandUrl(), "ACTION=GetLegend").body, QByteArray("<DEFAULT/>"));

    QCOMPARE(m_server->requestCount(), 3);
    // Requests are kept in order of arrival, so the first is the BuildMap sent above.
    const FakeRequest first = m_server->requests().first();
    QCOMPARE(first.method, QStringLiteral("POST"));
    QCOMPARE(first.path, FakeServer::COMMAND_PATH);
    QCOMPARE(first.body, BUILD_MAP_BODY);
    QCOMPARE(first.value("ACTION"), QStringLiteral("BuildMap!EMPRISE=1@2"));
    QCOMPARE(first.value("USER"), QStringLiteral("a!b"));
    // A key that was not sent gives a null string, which tells it apart from one sent with an
    // empty value.
    QVERIFY(first.value("MISSING").isNull());
    // The lookup ignores case, since the name is asked for in lower case whatever way the client
    // wrote it.
    QCOMPARE(first.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // Leaves one millisecond of slack at the lower end.
    QVERIFY(first.time >= before.addMSecs(-1) && first.time <= QDateTime::currentDateTimeUtc());
    QCOMPARE(m_server->commands("BuildMap").size(), 1);
    // Counts GetLegend!X=1 and the bare GetLegend under the same word.
    QCOMPARE(m_server->commands("GetLegend").size(), 2);
    QCOMPARE(m_server->commands().size(), 3);

    m_server->removeAnswer("BuildMap");
    QCOMPARE(post(m_server->commandUrl(), BUILD_MAP_BODY).body, QByteArray("<DEFAULT/>"));
    m_server->clearRequests();
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(m_server->commands().isEmpty());

    // A POST elsewhere is no command.
    QCOMPARE(post(m_server->url("/cgi-bin/other.pl"), BUILD_MAP_BODY).status, 404);
    QVERIFY(m_server->lastRequest().commandWord.isNull());
}

// A handler builds its answer from the request, where a table entry is fixed. It gets the decoded
// pairs and the raw body, and it may choose the status and content type as well.
void TestFakeServer::handlerReceivesTheDecodedRequest()
{
    FakeRequest seen;
    // Holds a reference to a local variable, which works because no GetFunctions request is sent
    // after this test returns.
    m_server->setHandler("GetFunctions", [&seen](const FakeRequest &request) {
        seen = request;
        return FakeResponse{200, "<F name=\"" + request.value("NAME").toUtf8() + "\"/>"};
    });
    m_server->setHandler("Disconnect", [](const FakeRequest &) {
        return FakeResponse{503, "busy", "text/plain"};
    });

    const Exchange functions = post(m_server->commandUrl(), "ACTION=GetFunctions&NAME=Voirie%20%C3%A0%20jour");
    QCOMPARE(functions.body, QByteArray("<F name=\"Voirie à jour\"/>"));
    QCOMPARE(seen.commandWord, QStringLiteral("GetFunctions"));
    // The body is kept exactly as sent, still percent-encoded; only the pairs are decoded.
    QCOMPARE(seen.body, QByteArray("ACTION=GetFunctions&NAME=Voirie%20%C3%A0%20jour"));

    const Exchange disconnect = post(m_server->commandUrl(), "ACTION=Disconnect");
    QCOMPARE(disconnect.status, 503);
    QCOMPARE(disconnect.body, QByteArray("busy"));
    QCOMPARE(disconnect.contentType, QByteArray("text/plain"));
}

void TestFakeServer::injectsFaults_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<bool>("onFile");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expect");
    QTest::addColumn<QString>("errorCode");

    // Runs each of the 12 faults against a command and against a file, giving 24 rows, so both
    // ways of answering are covered.
    for (const bool onFile : {false, true}) {
        const char *target = onFile ? "file" : "command";
        QTest::addRow("403 %s", target) << FakeFault::status(403) << onFile << 403 << "status" << "";
        QTest::addRow("404 %s", target) << FakeFault::status(404) << onFile << 404 << "status" << "";
        QTest::addRow("500 %s", target) << FakeFault::status(500) << onFile << 500 << "status" << "";
        QTest::addRow("empty %s", target) << FakeFault::emptyBody() << onFile << 200 << "empty" << "";
        QTest::addRow("brace %s", target) << FakeFault::jsonBody() << onFile << 200 << "brace" << "";
        QTest::addRow("broken xml %s", target) << FakeFault::brokenXml() << onFile << 200 << "broken" << "";
        // Errors and warnings of this kind come with status 200: the client can only notice them
        // by reading the XML.
        QTest::addRow("error 66 %s", target) << FakeFault::error(66) << onFile << 200 << "error" << "66";
        QTest::addRow("error 65 %s", target) << FakeFault::error(65) << onFile << 200 << "error" << "65";
        QTest::addRow("error 3 %s", target) << FakeFault::error(3) << onFile << 200 << "error" << "3";
        QTest::addRow("truncated %s", target) << FakeFault::truncated() << onFile << 200 << "cut" << "";
        QTest::addRow("warning %s", target) << FakeFault::warning(7) << onFile << 200 << "warning" << "7";
        QTest::addRow("text %s", target) << FakeFault::textBody() << onFile << 200 << "text" << "";
    }
}

// Sends the same request twice: the first must show the fault, the second must be normal. The
// value of expect picks the checks, since faults with the same status differ only in the body.
void TestFakeServer::injectsFaults()
{
    QFETCH(FakeFault, fault);
    QFETCH(bool, onFile);
    QFETCH(int, status);
    QFETCH(QString, expect);
    QFETCH(QString, errorCode);

    const QByteArray normal = "<?xml version=\"1.0\"?><MAP/>";
    m_server->setAnswer("BuildMap", normal);
    m_server->failNext(fault);
    const QUrl fileUrl = m_server->applicationUrl().resolved(QUrl("xml/config.xml"));
    const auto send = [&] { return onFile ? get(fileUrl) : post(m_server->commandUrl(), BUILD_MAP_BODY); };

    const Exchange faulty = send();
    if (expect == "cut") {
        // Only the error is checked, because how much of a cut answer reaches the client is not
        // fixed.
        QVERIFY(faulty.error != QNetworkReply::NoError);
    } else {
        QCOMPARE(faulty.status, status);
        if (expect == "status") {
            // An error status must not come with the normal content, for a command or for a file.
            QVERIFY(!faulty.body.contains("<MAP") && !faulty.body.contains("<SERVER"));
        } else if (expect == "empty") {
            QVERIFY(faulty.body.isEmpty());
            QCOMPARE(faulty.error, QNetworkReply::NoError);
        } else if (expect == "brace") {
            QVERIFY(faulty.body.startsWith('{'));
        } else if (expect == "broken") {
            // Checked first because an empty body is not well formed either and would pass the
            // next line.
            QVERIFY(!faulty.body.isEmpty());
            QVERIFY(!isWellFormedXml(faulty.body));
        } else if (expect == "error") {
            QVERIFY(isWellFormedXml(faulty.body));
            QCOMPARE(rootAndCode(faulty.body), qMakePair(QStringLiteral("ERROR"), errorCode));
        } else if (expect == "warning") {
            QVERIFY(isWellFormedXml(faulty.body));
            QCOMPARE(rootAndCode(faulty.body), qMakePair(QStringLiteral("WARNING"), errorCode));
        } else if (expect == "text") {
            QCOMPARE(faulty.body, QByteArray("8100"));
        }
    }
    // The fault was for one request: the next one is answered normally.
    const Exchange next = send();
    QCOMPARE(next.status, 200);
    QCOMPARE(next.error, QNetworkReply::NoError);
    // The config file is recognised by its SERVER element, as its text depends on the port; the
    // command answer is fixed and can be compared whole.
    QVERIFY(onFile ? next.body.contains("<SERVER") : next.body == normal);
    // The request that met the fault was recorded like the normal one.
    QCOMPARE(m_server->requestCount(), 2);
}

void TestFakeServer::faultsApplyToTheirScopeOnly()
{
    const QByteArray legend = "<LEGEND/>";
    m_server->setAnswer("GetLegend", legend);
    const QByteArray legendBody = "USER=a!b&ACTION=GetLegend";

    // Next two requests, whatever they are.
    m_server->failNext(FakeFault::status(500), 2);
    QCOMPARE(post(m_server->commandUrl(), legendBody).status, 500);
    // The count covers any kind of request, so one command and one file use it up and the third
    // request is answered normally.
    QCOMPARE(get(m_server->url("/demo/images/logo.png")).status, 500);
    QCOMPARE(post(m_server->commandUrl(), legendBody).body, legend);

    // Every BuildMap until cleared; other words untouched.
    m_server->failCommand("BuildMap", FakeFault::error(66));
    // Repeated to show that a word fault given without a count does not wear off, and that
    // GetLegend keeps working between the failures.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(rootAndCode(post(m_server->commandUrl(), BUILD_MAP_BODY).body),
                 qMakePair(QStringLiteral("ERROR"), QStringLiteral("66")));
        QCOMPARE(post(m_server->commandUrl(), legendBody).body, legend);
    }
    // A next-request fault comes before the word's fault.
    m_server->failNext(FakeFault::status(403));
    QCOMPARE(post(m_server->commandUrl(), BUILD_MAP_BODY).status, 403);
    // Also removes the standing BuildMap fault. The default answer follows, since no answer was
    // set for that word in this test.
    m_server->clearFaults();
    QCOMPARE(post(m_server->commandUrl(), BUILD_MAP_BODY).body, FakeServer::DEFAULT_ANSWER);

    // A counted word fault wears off.
    m_server->failCommand("GetLegend", FakeFault::jsonBody(), 1);
    QVERIFY(post(m_server->commandUrl(), legendBody).body.startsWith('{'));
    QCOMPARE(post(m_server->commandUrl(), legendBody).body, legend);
}

void TestFakeServer::delaysAnswersAfterRecordingTheRequest()
{
    m_server->failNext(FakeFault::delay(300));
    // Built here and not through post(), which would return only once the answer had arrived.
    QNetworkRequest request(m_server->commandUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = m_nam->post(request, BUILD_MAP_BODY);
    // Runs the event loop until the request is recorded, which happens before the delay of 300 ms
    // is over.
    QVERIFY(m_server->waitForRequests(1, 2000));
    QVERIFY(!reply->isFinished()); // recorded on arrival, answered later
    const Exchange delayed = finish(reply);
    // Uses the timer started before the post: the elapsed time in the Exchange begins only at
    // finish(), after part of the delay has passed.
    QVERIFY2(timer.elapsed() >= 300, QByteArray::number(timer.elapsed()));
    QCOMPARE(delayed.body, FakeServer::DEFAULT_ANSWER);

    // A delay can come with another fault.
    m_server->failNext(FakeFault::error(66).withDelay(150));
    const Exchange late = post(m_server->commandUrl(), BUILD_MAP_BODY);
    QVERIFY(late.elapsedMs >= 150);
    QCOMPARE(rootAndCode(late.body).second, QStringLiteral("66"));

    // Without a fault the answer is immediate.
    QVERIFY(post(m_server->commandUrl(), BUILD_MAP_BODY).elapsedMs < 150);
}

void TestFakeServer::survivesAClientThatLeavesDuringADelay()
{
    m_server->failNext(FakeFault::delay(200));
    QNetworkReply *reply = m_nam->get(QNetworkRequest(m_server->url("/demo/images/logo.png")));
    QVERIFY(m_server->waitForRequests(1, 2000));
    // Drops the connection while the server still holds the answer back.
    reply->abort();
    reply->deleteLater();
    QTest::qWait(300); // the delayed answer finds its connection gone
    // Shows that the server is still running and that the fault was used up by the aborted
    // request.
    QCOMPARE(get(m_server->url("/demo/images/logo.png")).status, 200);
}

void TestFakeServer::streamsLargeFilesInChunks()
{
    // Seven bytes more than a multiple of the chunk size, so the last chunk is a short one: 32
    // chunks of 32 KiB and then 7 bytes.
    QByteArray big(1024 * 1024 + 7, Qt::Uninitialized);
    // The first term alone repeats every 256 bytes, which would make all full chunks identical.
    // The slow second term shifts each chunk by about 33 from the one before, so lost or swapped
    // chunks change the result.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 31 + i / 977) & 0xff);
    m_server->setFile("/demo/offline/package.zip", big);
    m_server->setChunkSize(32 * 1024);
    m_server->setChunkInterval(1);

    const Exchange memory = get(m_server->url("/demo/offline/package.zip"));
    QCOMPARE(memory.status, 200);
    QCOMPARE(memory.contentType, QByteArray("application/zip"));
    QCOMPARE(memory.body.size(), big.size());
    QVERIFY(memory.body == big);
    // Shows that the body came in several pieces. The exact number is left open because the client
    // may join chunks into one read.
    QVERIFY2(memory.arrivals > 2, QByteArray::number(memory.arrivals));

    // The same from a file on disk.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("app/tiles"));
    QFile file(dir.filePath("app/tiles/big.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(big);
    file.close();
    // A second server with the temporary folder as its root. It is declared after the folder, so
    // it is destroyed before the folder is removed.
    FakeServer disk(dir.path());
    disk.setChunkSize(16 * 1024);
    QVERIFY(disk.listen());
    const Exchange streamed = get(disk.url("/app/tiles/big.bin"));
    QCOMPARE(streamed.status, 200);
    QVERIFY(streamed.body == big);

    // A cut download announces the whole size and stops halfway. Under load
    // Qt sometimes ends such a reply without an error, so downloaders must
    // compare what arrived with the announced length themselves.
    disk.failNext(FakeFault::truncated());
    const Exchange cut = get(disk.url("/app/tiles/big.bin"));
    // Only the size is checked here, for the reason given above.
    QVERIFY(cut.body.size() < big.size());
}

void TestFakeServer::recordsMultipartUploads()
{
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // Binds the form so that each call needs just a name and a value.
    const auto field = [multiPart](const QByteArray &name, const QByteArray &value) { addFormField(multiPart, name, value); };
    field("uploadDir", "/data/mm/Arbres/12");
    field("fileName", "12_1700000000000");
    field("ext", "jpg");
    QByteArray photo(20000, 'x');
    // These two bytes are not valid UTF-8, so a photo passed through text decoding would come out
    // changed.
    photo[0] = char(0xFF);
    photo[1] = char(0xD8);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentTypeHeader, "image/jpeg");
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   "form-data; name=\"myfile\"; filename=\"IMG2024.jpg\"");
    file.setBody(photo);
    multiPart->append(file);

    QNetworkReply *reply = m_nam->post(QNetworkRequest(m_server->uploadUrl()), multiPart);
    // The form must live until the reply has sent it; as a child of the reply it is deleted along
    // with it.
    multiPart->setParent(reply);
    const Exchange exchange = finish(reply);
    QCOMPARE(exchange.status, 200);

    QCOMPARE(m_server->uploads().size(), 1);
    // Uploaded files are kept apart from the text fields, which appear as pairs of the request.
    const FakeUpload upload = m_server->uploads().first();
    QCOMPARE(upload.fieldName, QStringLiteral("myfile"));
    QCOMPARE(upload.fileName, QStringLiteral("IMG2024.jpg"));
    QCOMPARE(upload.size(), qint64(photo.size()));
    QVERIFY(upload.data == photo);
    QCOMPARE(upload.contentType, QByteArray("image/jpeg"));
    const FakeRequest request = m_server->lastRequest();
    QCOMPARE(request.path, FakeServer::UPLOAD_PATH);
    // The upload address takes POSTs as well, but they do not count as commands.
    QVERIFY(request.commandWord.isNull());
    QCOMPARE(request.value("uploadDir"), QStringLiteral("/data/mm/Arbres/12"));
    // This is the text field called fileName, not the name the client gave the file part, which is
    // IMG2024.jpg.
    QCOMPARE(request.value("fileName"), QStringLiteral("12_1700000000000"));
    QCOMPARE(request.value("ext"), QStringLiteral("jpg"));
}

void TestFakeServer::waitForRequestsTimesOut()
{
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!m_server->waitForRequests(1, 100));
    // Allows for a timer that fires slightly early.
    QVERIFY(timer.elapsed() >= 90);
    // Zero requests have already arrived, so this succeeds without needing any traffic.
    QVERIFY(m_server->waitForRequests(0, 100));
}

void TestFakeServer::refusesAPortInUse()
{
    FakeServer second;
    QVERIFY(!second.listen(m_server->port()));
    // A failed attempt must leave the second server closed, not half started.
    QVERIFY(!second.isListening());
    QVERIFY(!m_server->listen()); // already listening
}

// Closing must cut open downloads and free the port, while the answers that were set must still be
// there when the server listens again.
void TestFakeServer::closesAndListensAgainOnTheSamePort()
{
    m_server->setAnswer("BuildMap", "<MAP/>");
    m_server->setFile("/big.bin", QByteArray(256 * 1024, 'x'));
    m_server->setChunkSize(1024);
    // 256 KiB in chunks of 1 KiB, 20 ms apart, takes about 5 seconds, which leaves ample time to
    // close the server in the middle.
    m_server->setChunkInterval(20);
    const quint16 port = m_server->port();

    // A download under way when the server goes is cut, not finished.
    QNetworkReply *inFlight = m_nam->get(QNetworkRequest(m_server->url("/big.bin")));
    // Waits for the first bytes without reading them, so the close below is sure to hit a download
    // that has begun.
    QTRY_VERIFY(inFlight->bytesAvailable() > 0);
    m_server->close();
    QVERIFY(!m_server->isListening());
    // Handles both cases: the reply may have ended already or may still need the event loop to
    // notice the cut.
    const Exchange cut = finish(inFlight);
    QVERIFY(cut.error != QNetworkReply::NoError);
    QVERIFY(cut.body.size() < 256 * 1024);
    QCOMPARE(get(QUrl(QStringLiteral("http://127.0.0.1:%1/demo/xml/config.xml").arg(port))).error,
             QNetworkReply::ConnectionRefusedError);

    QVERIFY(m_server->listen(port));
    QCOMPARE(m_server->port(), port);
    m_server->setChunkInterval(0);
    // Sets no answer again: the one from before close() is still in the table.
    const Exchange again = post(m_server->commandUrl(), BUILD_MAP_BODY);
    QCOMPARE(again.status, 200);
    QCOMPARE(again.body, QByteArray("<MAP/>"));
}

void TestFakeServer::standaloneExecutableServesTheSample()
{
    QProcess process;
    process.setProgram(QStringLiteral(ORVIK_FAKESERVER_EXE));
    // Port 0 lets the system pick a free one, so the real port has to be read from what the
    // program prints.
    process.setArguments({"--port", "0", "--root", FakeServer::sampleRoot()});
    process.start();
    QVERIFY(process.waitForStarted(5000));

    QByteArray output;
    static const QRegularExpression applicationLine(QStringLiteral("application: (http://127\\.0\\.0\\.1:\\d+/demo/)"));
    QRegularExpressionMatch match;
    // Tried again until it matches. Output is added up across tries because the line may arrive in
    // pieces, and the comma expression yields only its last part, the match.
    QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput(),
                              match = applicationLine.match(QString::fromUtf8(output)), match.hasMatch()),
                             5000);
    const QUrl application(match.captured(1));
    QVERIFY(application.port() > 0);

    const Exchange config = get(application.resolved(QUrl("xml/config.xml")));
    QCOMPARE(config.status, 200);
    // The program must fill its own port into the settings it serves, just as the server inside
    // the test does.
    QVERIFY(config.body.contains(("serverAddress=\"http://127.0.0.1:" + QString::number(application.port()) + "\"").toUtf8()));
    QUrl command = application;
    command.setPath(FakeServer::COMMAND_PATH);
    QCOMPARE(post(command, BUILD_MAP_BODY).body, FakeServer::DEFAULT_ANSWER);
    // Its log names the command word, never the body.
    QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput(), output.contains("BuildMap")), 3000);
    // Checked once BuildMap has been printed, so the log is known to have reached this command;
    // EMPRISE occurs only in the body.
    QVERIFY(!output.contains("EMPRISE"));

    // The program goes on serving until it is stopped, so it is killed and then waited for before
    // the QProcess is destroyed.
    process.kill();
    QVERIFY(process.waitForFinished(5000));
}

void TestFakeServer::standaloneExecutableRejectsAMissingRoot()
{
    QProcess process;
    process.start(QStringLiteral(ORVIK_FAKESERVER_EXE), {"--port", "0", "--root", "/nonexistent/orvik"});
    // A program that accepted the folder would keep running, so this wait would run out and fail
    // the test.
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("no such folder"));
}

// Needs only a QCoreApplication, whose event loop drives the sockets, timers and child processes;
// no display is required.
QTEST_GUILESS_MAIN(TestFakeServer)
#include "tst_FakeServer.moc"
