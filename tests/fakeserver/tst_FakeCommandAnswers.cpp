/*
 * Sends the fake server the form-encoded commands a client would send and checks the text of its
 * XML answers. One server, started once, serves most tests; those that need session checks or
 * drawn pictures start their own and pass it to the same post helper. The ACTION field itself
 * holds name=value pairs parted by '!', which is why the bodies carry %3D for the inner '=' and
 * %40 for the '@' between numbers. The shared server does not check sessions, so its requests can
 * name any, such as the X in demo!X.
 */
#include "FakeCommandAnswers.h"
#include "FakeMapImages.h"
#include "FakeTextSearches.h"
#include "FakeServer.h"
#include "ReplyBody.h"

#include <QtTest>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QXmlStreamReader>

// Root element name (empty when the answer has no markup) and whether the whole answer is well formed.
static QPair<QString, bool> rootOf(const QByteArray& data)
{
    // The first start element is the root. Reading goes on to the end after it, since an error
    // further down, such as an unclosed tag, only shows once the reader gets there; atEnd() also
    // turns true at an error, so the loop ends.
    QXmlStreamReader reader(data);
    QString root;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && root.isEmpty())
            root = reader.name().toString();
    }
    return {root, !reader.hasError()};
}

class TestFakeCommandAnswers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyCommandWordGetsAWellFormedAnswer();
    void portRequestAnswersText();
    void md5Login_data();
    void md5Login();
    void rsaLoginRoundTrip();
    void singleSignOn();
    void mapAnswerEchoesTheExtent();
    void mapAnswerIsTheAskedExtentFittedToThePicture_data();
    void mapAnswerIsTheAskedExtentFittedToThePicture();
    void mapAroundSelectedObjectsIsCentredOnThem();
    void searchAndSuggestUseTheRequest();
    void pluginActions();
    void sessionsAreCheckedOnRequest();

private:
    // A null server means the shared one; the body must already be percent-encoded.
    QByteArray post(const QByteArray& body, FakeServer* server = nullptr);
    std::unique_ptr<FakeServer> m_server;
    QNetworkAccessManager m_network;
};

void TestFakeCommandAnswers::initTestCase()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    FakeCommandAnswers::install(*m_server);
}

QByteArray TestFakeCommandAnswers::post(const QByteArray& body, FakeServer* server)
{
    QNetworkRequest request((server ? server : m_server.get())->commandUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // A missing answer comes back as the text "timeout", so a check for expected markup fails
    // instead of the test hanging.
    return replyBody(m_network.post(request, body));
}

void TestFakeCommandAnswers::everyCommandWordGetsAWellFormedAnswer()
{
    for (const QString& word : FakeCommandAnswers::commandWords()) {
        // The plain-text answer to a request without a command word has its own test below.
        if (word.isEmpty())
            continue;
        const QByteArray answer = post("USER=demo!X&ACTION=" + word.toUtf8() + "!NAME%3DEcoles&PORT=8100");
        const auto [root, wellFormed] = rootOf(answer);
        QVERIFY2(wellFormed && !root.isEmpty(), qPrintable(word + ": " + answer.left(200)));
    }
}

void TestFakeCommandAnswers::portRequestAnswersText()
{
    QCOMPARE(post("PORT=GET_IT&RESPONSE_TYPE=xml&dummy=1"), FakeCommandAnswers::PORT_ANSWER);
}

void TestFakeCommandAnswers::md5Login_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // An empty session column stands for a refused login.
    QTest::addColumn<QString>("session");
    QTest::newRow("demo") << "demo" << "demo" << "D3M0S3SS10N";
    QTest::newRow("anonymous") << "anonyme" << "anonyme" << "AN0NS3SS10N";
    QTest::newRow("wrong password") << "demo" << "x" << "";
    QTest::newRow("unknown user") << "nobody" << "demo" << "";
}

void TestFakeCommandAnswers::md5Login()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, session);
    const QByteArray answer = post("ACTION=ConnectXML!PASSWORD%3D" + FakeCommandAnswers::md5(password).toLatin1()
                                   + "!USERNAME%3D" + user.toUtf8() + "&PORT=8100");
    if (session.isEmpty()) {
        QVERIFY(answer.contains("<NOLOGIN>"));
    } else {
        QVERIFY(answer.contains("<USER id=\"" + session.toLatin1() + "\""));
        QVERIFY(answer.contains("<GROUPS>"));
    }
}

void TestFakeCommandAnswers::rsaLoginRoundTrip()
{
    const QByteArray page = post("ACTION=GetConnectionPageRSA&XSL=formlogin.xsl");
    // The client needs both from the page: the modulus to encrypt with, and the key's id to send
    // back with the cipher.
    QVERIFY(page.contains("<MODULUS>" + FakeCommandAnswers::rsaModulus().toLatin1() + "</MODULUS>"));
    QVERIFY(page.contains("<IDRSA>" + FakeCommandAnswers::RSA_KEY_ID.toLatin1()));

    // The helpers must undo each other first; otherwise a refused login below could not be told
    // from a broken cipher.
    const QString cipher = FakeCommandAnswers::rsaEncrypt("demo");
    QCOMPARE(FakeCommandAnswers::rsaDecrypt(cipher), QStringLiteral("demo"));
    const QByteArray good = post("ACTION=ConnectRSAXML!IDRSA%3DFAKE-KEY-1!PASSWORD%3D" + cipher.toLatin1()
                                 + "!USERNAME%3Ddemo");
    QVERIFY(good.contains("id=\"D3M0S3SS10N\""));
    // This cipher is made like the good one but holds another password, so the refusal is about
    // the password and not the encryption.
    const QByteArray bad = post("ACTION=ConnectRSAXML!IDRSA%3DFAKE-KEY-1!PASSWORD%3D"
                                + FakeCommandAnswers::rsaEncrypt("other").toLatin1() + "!USERNAME%3Ddemo");
    QVERIFY(bad.contains("<NOLOGIN>"));
}

void TestFakeCommandAnswers::singleSignOn()
{
    // GROUPS decodes to a,b, and each name between commas becomes a GROUP element.
    const QByteArray groups = post("ACTION=SSOConnect!USERNAME%3Djean!GROUPS%3Da%2Cb!DESCRIPTION%3D42");
    QVERIFY(groups.contains("name=\"jean\""));
    QVERIFY(groups.contains("<GROUP name=\"a\"/><GROUP name=\"b\"/>"));
    QVERIFY(groups.contains("description_user=\"42\""));
    const QByteArray verify = post("ACTION=VerifyUser&USER=jean!99");
    QVERIFY(verify.contains("name=\"jean\""));
}

void TestFakeCommandAnswers::mapAnswerEchoesTheExtent()
{
    // EMPRISE is left, bottom, width and height: 651000 + 800 gives RIGHT 651800 and 6861000 + 600
    // gives TOP 6861600. The picture has the same 4:3 proportions, so nothing is widened.
    const QByteArray answer = post("USER=demo!X&ACTION=BuildMap!EMPRISE%3D651000%406861000%40800%40600!TOOLTIPS%3D0"
                                   "!OUTPUTSIZE%3D800%40600!SHOWLEGENDE%3D0&XSL=null");
    QVERIFY(answer.contains("<LEFT>651000</LEFT><RIGHT>651800</RIGHT><TOP>6861600</TOP><BOTTOM>6861000</BOTTOM>"));
    QVERIFY(answer.contains("<SRC>http://127.0.0.1:" + QByteArray::number(m_server->port()) + "/demo/images/map.png"));
    QVERIFY(answer.contains("<SCALEVALUE>"));
    QVERIFY(!answer.contains("<LEGENDE>"));
    const QByteArray first = post("USER=demo!X&ACTION=BuildMap!EMPRISE%3DALL!OUTPUTSIZE%3D800%40600!SHOWLEGENDE%3D1");
    QVERIFY(first.contains("<LEFT>650000</LEFT>"));
    QVERIFY(first.contains("<LEGENDE_34>"));
}

void TestFakeCommandAnswers::mapAnswerIsTheAskedExtentFittedToThePicture_data()
{
    QTest::addColumn<QRectF>("asked");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRectF>("drawn");
    QTest::addColumn<QByteArray>("command");
    // The width needs 25 map units per pixel (10000 / 400) and the height about 9.3, and the
    // larger wins: 644 * 25 = 16100 units high. The centre stays at y 6863000, so the bottom is
    // 6863000 - 8050 = 6854950.
    QTest::newRow("wide extent, tall picture") << QRectF(650000, 6860000, 10000, 6000) << QSize(400, 644)
                                               << QRectF(650000, 6854950, 10000, 16100) << QByteArray("BuildMap");
    // Here the height decides: 600 / 400 = 1.5 units per pixel, so the width grows to 800 * 1.5 =
    // 1200 around x 651150, which puts the left edge at 650550.
    QTest::newRow("tall extent, wide picture") << QRectF(651000, 6861000, 300, 600) << QSize(800, 400)
                                               << QRectF(650550, 6861000, 1200, 600) << QByteArray("BuildMap");
    QTest::newRow("same proportions") << QRectF(651000, 6861000, 800, 600) << QSize(400, 300)
                                      << QRectF(651000, 6861000, 800, 600) << QByteArray("BuildMap");
    // A layer shown or hidden: the map of the same place drawn again.
    QTest::newRow("legend changed") << QRectF(651000, 6861000, 800, 600) << QSize(400, 300)
                                    << QRectF(651000, 6861000, 800, 600) << QByteArray("UpdateLegende");
}

void TestFakeCommandAnswers::mapAnswerIsTheAskedExtentFittedToThePicture()
{
    QFETCH(QRectF, asked);
    QFETCH(QSize, size);
    QFETCH(QRectF, drawn);
    QFETCH(QByteArray, command);
    // The corner is written with 'f' because the default format keeps six significant digits and
    // would turn 6861000 into 6.861e+06. The widths and heights used here fit in six digits.
    const QByteArray body = "USER=demo!X&ACTION=" + command + "!EMPRISE%3D" + QByteArray::number(asked.x(), 'f', 0) + "%40"
                            + QByteArray::number(asked.y(), 'f', 0) + "%40" + QByteArray::number(asked.width()) + "%40"
                            + QByteArray::number(asked.height()) + "!OUTPUTSIZE%3D" + QByteArray::number(size.width())
                            + "%40" + QByteArray::number(size.height()) + "!SHOWLEGENDE%3D0&XSL=null";
    // A missing tag gives an empty capture and so 0, which no expected side equals.
    const auto side = [](const QByteArray& answer, const char* name) {
        const QRegularExpression tag(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(name)));
        return tag.match(QString::fromUtf8(answer)).captured(1).toDouble();
    };
    // Map y grows northwards while QRectF counts it downwards, so BOTTOM is the rectangle's top()
    // and its bottom() is the north edge.
    const auto answeredExtent = [&](const QByteArray& answer) {
        return QRectF(QPointF(side(answer, "LEFT"), side(answer, "BOTTOM")),
                      QPointF(side(answer, "RIGHT"), side(answer, "TOP")));
    };
    QCOMPARE(answeredExtent(post(body)), drawn);

    // The drawing server answers that extent and draws it (as a chequer, which tells where each pixel lies).
    FakeServer drawing;
    drawing.setChequer(true);
    QVERIFY(drawing.listen());
    FakeCommandAnswers::install(drawing);
    FakeMapImages images(drawing);
    images.install();
    const QByteArray answer = post(body, &drawing);
    QCOMPARE(answeredExtent(answer), drawn);
    const QRegularExpression src(QStringLiteral("<SRC>([^<]*)</SRC>"));
    QNetworkReply* reply = m_network.get(QNetworkRequest(QUrl(src.match(QString::fromUtf8(answer)).captured(1))));
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(5000));
    const QImage picture = QImage::fromData(reply->readAll());
    reply->deleteLater();
    QCOMPARE(picture.size(), size);
    const double unit = drawn.width() / size.width();
    // Two opposite corners and one point between them, so a shifted, flipped or scaled picture
    // shows. The 0.5 takes the pixel's centre: in the first data row, at 25 units per pixel, pixel
    // (0, 0) lies at x 650000 + 12.5 and y 6871050 - 12.5, with the rows running south from the
    // north edge.
    for (const QPoint& p : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1), QPoint(size.width() / 3, 7)})
        QCOMPARE(picture.pixelColor(p), FakeMapImages::colourAt(drawn.x() + (p.x() + 0.5) * unit,
                                                                drawn.bottom() - (p.y() + 0.5) * unit));
}

void TestFakeCommandAnswers::searchAndSuggestUseTheRequest()
{
    const QByteArray search = post("USER=demo!X&ACTION=Recherche!NAME%3DEcoles%20primaires!INTERACTIVE%3D0");
    QVERIFY(search.contains("<NAME>Ecoles primaires</NAME>"));
    QCOMPARE(search.count("<ITEM>"), 2);
    // FILTERNAME names the field that holds the typed text, here NOM. For this list the typed text
    // is itself part of the suggestion.
    const QByteArray suggest =
        post("USER=demo!X&ACTION=SuggestContent!TYPE%3D1!NAME%3DEcole!FILTERNAME%3DNOM&NOM=rue%20du");
    QVERIFY(suggest.contains(">rue du Jules Ferry</VALEUR>"));
    // The sample's addresses that hold the text, whatever its case.
    const QByteArray addresses =
        post("USER=demo!X&ACTION=SuggestContent!TYPE%3D1!NAME%3DAdresse!FILTERNAME%3DADRESSE&ADRESSE=RUE%20DU");
    QCOMPARE(addresses.count("<VALEUR "), 1);
    QVERIFY(addresses.contains("<VALEUR display=\"3 rue du Parc\">3 rue du Parc</VALEUR>"));
    const QByteArray click = post("USER=demo!X&ACTION=ClickMap!POSITION%3D651000.5%406861000%4020");
    QVERIFY(click.contains("<CENTERX>651000.500</CENTERX>"));
}

void TestFakeCommandAnswers::pluginActions()
{
    const QByteArray tree = post("USER=demo!X&ACTION=Plugin!NAME%3DMobileOstrel.action&PLUGIN_ACTION=GetFunctions");
    QVERIFY(tree.contains("<status code=\"0\"/>"));
    QVERIFY(tree.contains("<ITEM id=\"prox\""));
    const QByteArray alive = post("USER=demo!X&ACTION=Plugin!NAME%3DMobileOstrel.action&PLUGIN_ACTION=KeepSessionAlive");
    QVERIFY(alive.contains("<status code=\"0\"/>"));
    const QByteArray missing = post("USER=demo!X&ACTION=Plugin!NAME%3DAbsent.action&PLUGIN_ACTION=X");
    QVERIFY(missing.contains("<ERROR code=\"65\""));
}

void TestFakeCommandAnswers::sessionsAreCheckedOnRequest()
{
    FakeServer checked;
    QVERIFY(checked.listen());
    // The second argument turns session checks on.
    FakeCommandAnswers::install(checked, true);
    const auto postTo = [&](const QByteArray& body) { return post(body, &checked); };
    // The same request is sent three times: refused before the login, answered after it, refused
    // again once disconnected. Error 66 is the answer for a session that is not open.
    QVERIFY(postTo("USER=demo!D3M0S3SS10N&ACTION=GetServices").contains("<ERROR code=\"66\""));
    QVERIFY(postTo("ACTION=ConnectXML!PASSWORD%3D" + FakeCommandAnswers::md5("demo").toLatin1() + "!USERNAME%3Ddemo")
                .contains("D3M0S3SS10N"));
    QVERIFY(postTo("USER=demo!D3M0S3SS10N&ACTION=GetServices").contains("<TileMap title=\"Plan\""));
    postTo("USER=demo!D3M0S3SS10N&ACTION=Disconnect");
    QVERIFY(postTo("USER=demo!D3M0S3SS10N&ACTION=GetServices").contains("<ERROR code=\"66\""));
}

void TestFakeCommandAnswers::mapAroundSelectedObjectsIsCentredOnThem()
{
    FakeServer drawing;
    QVERIFY(drawing.listen());
    FakeCommandAnswers::install(drawing);
    FakeMapImages images(drawing);
    images.install();
    // The asked extent lies elsewhere and gives only its size: 800 by 600 around the selected
    // object, so left is x - 400 and bottom is y - 300.
    const QByteArray answer = post("USER=demo!X&ACTION=BuildMap!EMPRISE%3D653400%406860000%40800%40600!OUTPUTSIZE%3D800"
                                   "%40600!SELECT%3DAdresse!ALPHAJ%3D12&XSL=null",
                                   &drawing);
    const FakeTextSearches::School school = FakeTextSearches::schools().first();
    // Guards the test's own assumption that the first school is the one selected by ALPHAJ.
    QCOMPARE(school.id, QStringLiteral("12"));
    // Same size, around the school.
    QVERIFY(answer.contains("<LEFT>" + QByteArray::number(school.x - 400, 'f', 0) + "</LEFT>"));
    QVERIFY(answer.contains("<BOTTOM>" + QByteArray::number(school.y - 300, 'f', 0) + "</BOTTOM>"));
}

// No GUI application is needed: QImage works without one, and the event loop for the network comes
// with the core application.
QTEST_GUILESS_MAIN(TestFakeCommandAnswers)
#include "tst_FakeCommandAnswers.moc"
