#include "protocol/CommandLogMask.h"

#include <QtTest>

class TestCommandLogMask : public QObject {
    Q_OBJECT
private slots:
    void mask_data();
    void mask();
};

void TestCommandLogMask::mask_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("masked");
    QTest::newRow("session id") << "USER=jean!s3cr3t&ACTION=GetServices&PORT=80"
                                << "USER=jean!***&ACTION=GetServices&PORT=80";
    QTest::newRow("last bang of USER") << "PORT=1&USER=a!b!sid" << "PORT=1&USER=a!b!***";
    QTest::newRow("USER without id") << "USER=jean&PORT=1" << "USER=jean&PORT=1";
    QTest::newRow("sso identity of VerifyUser") << "ACTION=VerifyUser&USER=jean!sso-42&PORT=1"
                                                << "ACTION=VerifyUser&USER=jean!***&PORT=1";
    QTest::newRow("md5 login") << "ACTION=ConnectXML!PASSWORD%3Dabcdef!USERNAME%3Djean&PORT=80"
                               << "ACTION=ConnectXML!PASSWORD%3D***!USERNAME%3Djean&PORT=80";
    QTest::newRow("password at the end") << "PORT=80&ACTION=ConnectRSAXML!IDRSA%3D1!PASSWORD%3Dff00"
                                         << "PORT=80&ACTION=ConnectRSAXML!IDRSA%3D1!PASSWORD%3D***";
    QTest::newRow("empty password") << "ACTION=ConnectXML!PASSWORD%3D!USERNAME%3Dj"
                                    << "ACTION=ConnectXML!PASSWORD%3D***!USERNAME%3Dj";
    QTest::newRow("lower-case hex") << "ACTION=ConnectXML!PASSWORD%3dabc" << "ACTION=ConnectXML!PASSWORD%3d***";
    QTest::newRow("two passwords") << "ACTION=Plugin!PASSWORD%3Da!OLDPASSWORD%3Db&X=1"
                                   << "ACTION=Plugin!PASSWORD%3D***!OLDPASSWORD%3D***&X=1";
    QTest::newRow("thread kill") << "ACTION=ThreadKill!SESSION_ID%3Dsid&PORT=1"
                                 << "ACTION=ThreadKill!SESSION_ID%3D***&PORT=1";
    QTest::newRow("session id as own pair") << "PORT=1&ACTION=ThreadKill&SESSION_ID=sid"
                                            << "PORT=1&ACTION=ThreadKill&SESSION_ID=***";
    QTest::newRow("older login pairs") << "ACTION=ConnectXML&username=jean&userpassword=abc"
                                       << "ACTION=ConnectXML&username=jean&userpassword=***";
    QTest::newRow("sso description")
        << "ACTION=SSOConnect!USERNAME%3Djean!GROUPS%3Dg1%40g2!DESCRIPTION%3Dsso-42&PORT=1"
        << "ACTION=SSOConnect!USERNAME%3Djean!GROUPS%3Dg1%40g2!DESCRIPTION%3D***&PORT=1";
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

QTEST_GUILESS_MAIN(TestCommandLogMask)
#include "tst_CommandLogMask.moc"
