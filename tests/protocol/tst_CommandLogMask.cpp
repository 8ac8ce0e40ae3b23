/*
 * Checks that secrets are replaced by *** before request texts reach a log, and that the rest of
 * the text stays as it was. The first test feeds single bodies to mask(). The second follows a
 * single-sign-on id from login or launch address through a map request into the trace lines and
 * the cached log. It works on process-wide state, namely the known secrets, the log cache, the
 * formatter factory and the trace sink, so it resets these before use and clears up afterwards.
 */
#include "protocol/log/CommandLogMask.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestFormatter.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/log/TraceLogger.h"
#include "protocol/util/UriUtil.h"
#include "protocol/model/User.h"

#include <QtTest>

class TestCommandLogMask : public QObject {
    Q_OBJECT
private slots:
    void mask_data();
    void mask();
    void singleSignOnIdIsMaskedInEveryLogLine_data();
    void singleSignOnIdIsMaskedInEveryLogLine();
};

// Pairs are separated by & and the parameters of an ACTION by !, with their equals sign written
// %3D. A secret therefore ends at whichever separator comes first, or at the end of the text.
void TestCommandLogMask::mask_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("masked");
    QTest::newRow("session id") << "USER=jean!s3cr3t&ACTION=GetServices&PORT=80"
                                << "USER=jean!***&ACTION=GetServices&PORT=80";
    // A user name may itself contain a bang, so what follows the last one counts as the id.
    QTest::newRow("last bang of USER") << "PORT=1&USER=a!b!sid" << "PORT=1&USER=a!b!***";
    // No bang means no id, and the name alone stays readable.
    QTest::newRow("USER without id") << "USER=jean&PORT=1" << "USER=jean&PORT=1";
    QTest::newRow("sso identity of VerifyUser") << "ACTION=VerifyUser&USER=jean!sso-42&PORT=1"
                                                << "ACTION=VerifyUser&USER=jean!***&PORT=1";
    QTest::newRow("md5 login") << "ACTION=ConnectXML!PASSWORD%3Dabcdef!USERNAME%3Djean&PORT=80"
                               << "ACTION=ConnectXML!PASSWORD%3D***!USERNAME%3Djean&PORT=80";
    QTest::newRow("password at the end") << "PORT=80&ACTION=ConnectRSAXML!IDRSA%3D1!PASSWORD%3Dff00"
                                         << "PORT=80&ACTION=ConnectRSAXML!IDRSA%3D1!PASSWORD%3D***";
    // Even an empty password is masked, so the log does not tell that it was empty.
    QTest::newRow("empty password") << "ACTION=ConnectXML!PASSWORD%3D!USERNAME%3Dj"
                                    << "ACTION=ConnectXML!PASSWORD%3D***!USERNAME%3Dj";
    // The escape is matched in either case and left as it was written.
    QTest::newRow("lower-case hex") << "ACTION=ConnectXML!PASSWORD%3dabc" << "ACTION=ConnectXML!PASSWORD%3d***";
    // Masking goes on after the first hit, and also covers names that end in PASSWORD.
    QTest::newRow("two passwords") << "ACTION=Plugin!PASSWORD%3Da!OLDPASSWORD%3Db&X=1"
                                   << "ACTION=Plugin!PASSWORD%3D***!OLDPASSWORD%3D***&X=1";
    QTest::newRow("thread kill") << "ACTION=ThreadKill!SESSION_ID%3Dsid&PORT=1"
                                 << "ACTION=ThreadKill!SESSION_ID%3D***&PORT=1";
    // The same name also occurs as a pair of its own, with a plain equals sign.
    QTest::newRow("session id as own pair") << "PORT=1&ACTION=ThreadKill&SESSION_ID=sid"
                                            << "PORT=1&ACTION=ThreadKill&SESSION_ID=***";
    QTest::newRow("older login pairs") << "ACTION=ConnectXML&username=jean&userpassword=abc"
                                       << "ACTION=ConnectXML&username=jean&userpassword=***";
    QTest::newRow("sso description")
        << "ACTION=SSOConnect!USERNAME%3Djean!GROUPS%3Dg1%40g2!DESCRIPTION%3Dsso-42&PORT=1"
        << "ACTION=SSOConnect!USERNAME%3Djean!GROUPS%3Dg1%40g2!DESCRIPTION%3D***&PORT=1";
    // DESCRIPTION is secret in SSOConnect, where it carries the sign-on id; in other actions it is
    // ordinary text and must stay readable.
    QTest::newRow("description elsewhere kept") << "USER=j!s&ACTION=SetFiche!DESCRIPTION%3Dtexte"
                                                << "USER=j!***&ACTION=SetFiche!DESCRIPTION%3Dtexte";
    QTest::newRow("progress client id carries the session id")
        << "USER=jean!-1&ACTION=Plugin!NAME%3DTramelis.action&PLUGIN_ACTION=GetProgress&progressClientID=S1&PORT=80"
        << "USER=jean!***&ACTION=Plugin!NAME%3DTramelis.action&PLUGIN_ACTION=GetProgress&progressClientID=***&PORT=80";
    QTest::newRow("progress client id of the older protocol")
        << "USER=Anonymous!-1&ACTION=Plugin!NAME%3DExtendedInfo.ExtendedInfo&actionPlugin=getProgress"
           "&progressClientID=S1"
        << "USER=Anonymous!***&ACTION=Plugin!NAME%3DExtendedInfo.ExtendedInfo&actionPlugin=getProgress"
           "&progressClientID=***";
    QTest::newRow("nothing secret") << "ACTION=GetIt&PORT=GET_IT&RESPONSE_TYPE=xml&dummy=1"
                                    << "ACTION=GetIt&PORT=GET_IT&RESPONSE_TYPE=xml&dummy=1";
    QTest::newRow("empty") << "" << "";
}

void TestCommandLogMask::mask()
{
    QFETCH(QString, body);
    QFETCH(QString, masked);
    QCOMPARE(CommandLogMask::mask(body), masked);
}

void TestCommandLogMask::singleSignOnIdIsMaskedInEveryLogLine_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("withGroups");
    QTest::addColumn<bool>("fromLaunchUri");
    QTest::newRow("4.3 with groups") << "V4.3" << true << false;
    QTest::newRow("4.3 without groups") << "V4.3" << false << false;
    QTest::newRow("4.1") << "V4.1" << false << false;
    QTest::newRow("launch URI") << "V4.3" << false << true;
}

// The server keeps the single-sign-on id as the user's description, which
// comes back in the client parameters of every map request.
void TestCommandLogMask::singleSignOnIdIsMaskedInEveryLogLine()
{
    QFETCH(QString, version);
    QFETCH(bool, withGroups);
    QFETCH(bool, fromLaunchUri);
    // The slash, space, accent and plus all change under percent-encoding, giving
    // sso%2F42%20%C3%A9%2Bx, so the plain and encoded spellings differ and each needs masking.
    const QString id = QStringLiteral("sso/42 é+x");
    // Secrets left by an earlier row would hide the id even if this row's path had failed to make
    // it known.
    CommandLogMask::clearSecrets();
    DebugLogger::reset();
    FormatterFactory::reset();
    // Set after the reset and before getInstance(), so that the builder belongs to this row's
    // version.
    FormatterFactory::VERSION = version;
    IFormatterFactory* builder = FormatterFactory::getInstance();
    builder->setServerConfig(std::make_shared<ServerConfig>());
    auto user = std::make_shared<User>("jean", "");
    user->setId("S1D");
    builder->setUser(user);
    QStringList lines;
    TraceLogger::setSink([&lines](const QString& line) { lines.append(line); });

    QString login;
    // Nothing in the test hands the id to the mask directly; it has to be learnt along the way. A
    // launch address produces no login command, so login stays empty in that row.
    if (fromLaunchUri) {
        const auto uri = UriUtil::parseUri("orvik://launch?appUrl=x&ssoUserName=jean&ssoUserId="
                                           + RequestFormatter::encodeString(id));
        QVERIFY(uri);
        // Parsing must give back the decoded id, since the mask can only look for the id it was
        // given.
        QCOMPARE(uri->getQueryParameters().value("ssoUserId"), QStringList{id});
    } else {
        login = withGroups ? builder->createSSOAuthCommandWithGroups("jean", "g1", id)
                           : builder->createSSOAuthCommand("jean", id);
    }
    user->setParamsXML(user->makeParamsXML("©", "http://h/images/",
                                           QString::fromLatin1(QUrl::toPercentEncoding(id))));
    const QString map = builder->createCartoCommand("0@0@10@10", "800@600");
    // Guards the test itself: if the id were not in the request, the search for leaks below would
    // pass without having checked anything. Here it is encoded twice, once for the user's
    // parameters and once for the request.
    QVERIFY(map.contains(RequestFormatter::encodeString(QString::fromLatin1(QUrl::toPercentEncoding(id)))));

    // The forms in which the id can appear: plain, percent-encoded, encoded for a request, and
    // both in turn.
    const QStringList spellings{id, QString::fromLatin1(QUrl::toPercentEncoding(id)), RequestFormatter::encodeString(id),
                                RequestFormatter::encodeString(QString::fromLatin1(QUrl::toPercentEncoding(id)))};
    DebugLogger::debug("http://h/cgi?" + CommandLogMask::mask(map), "RequestManager", "treatRequest");
    if (!login.isEmpty())
        DebugLogger::debug(CommandLogMask::mask(login), "RequestManager", "treatRequest");
    // This text is passed without mask(), so the logger itself has to remove the id.
    DebugLogger::info("identifié : <USER description_user=\"" + id + "\"/>", "LoginManager", "onIdentification");
    // %3E and %3C are the encoded > and <, so the value between the tags goes and the tags remain.
    QVERIFY2(CommandLogMask::mask(map).contains("inseeCode%3E***%3C"), qPrintable(CommandLogMask::mask(map)));
    QVERIFY(!lines.isEmpty());
    QStringList logged = lines;
    // The cache is searched as well as the trace, because it keeps its messages separately from
    // the lines sent to the sink.
    for (const DebugMessage& m : DebugLogger::cacheLog())
        logged << m.message() << m.fullMessage();
    for (const QString& line : logged) {
        for (const QString& spelling : spellings)
            QVERIFY2(!line.contains(spelling), qPrintable(line));
    }
    // The sink refers to the local list of lines, so it has to be removed before the function
    // returns.
    TraceLogger::setSink({});
    CommandLogMask::clearSecrets();
    FormatterFactory::reset();
}

QTEST_GUILESS_MAIN(TestCommandLogMask)
#include "tst_CommandLogMask.moc"
