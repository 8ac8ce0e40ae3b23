/*
 * Opens the settings screen inside an application shell and checks its buttons against the theme
 * and the session user. A test loads a theme from XML snippets, logs a user in, opens the screen
 * and then clicks. Two navigator listeners and a URL handler, installed by init(), stand between
 * the screen and its surroundings: they note each request in dispatched or browsed and stop most
 * of them there. Clicks can therefore be checked without the other screens or a real browser.
 */
#include "app/shell/ActionEvent.h"
#include "app/login/LoginManager.h"
#include "app/shell/MobileConstants.h"
#include "app/screens/ParametersView.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/model/ServerConfig.h"

#include "FakeCommandAnswers.h"
#include "Screenshots.h"
#include "ShellTestSupport.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>
#include <QtTest>

namespace {
// Part of each theme loaded here. It names "anonyme" as the anonymous account, so logging in as
// "anonyme" counts as anonymous while "demo" counts as a real user.
const QByteArray ANONYMOUS = "<ANONYMOUS defaultUsername=\"anonyme\" defaultPassword=\"anonyme\"/>";
}

// The settings screen in the application object: the buttons it shows for a
// theme and a session user, and what each one asks for.
class tst_ParametersView : public QObject {
    Q_OBJECT

    ShellFixture shell;
    // Requests in the order they were made, with the prefix "action:" or "view:" to tell an action
    // id from a view id.
    QStringList dispatched;
    QList<QUrl> browsed;

    ParametersView* openSettings() { return shell.open<ParametersView>(MobileConstants::PARAMETERS_VIEW); }

public slots:
    // QDesktopServices calls this by its name, so it must remain a slot taking a QUrl, and a
    // rename must also be made in init(). As a public slot it is not run as a test; Qt Test takes
    // private slots only.
    void openInBrowser(const QUrl& url) { browsed << url; }

private slots:
    void init()
    {
        shell.setUp();
        dispatched.clear();
        browsed.clear();
        // Sends http and https addresses to openInBrowser() instead of the desktop's browser. The
        // registration is global to the process, so cleanup() must undo it.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openInBrowser");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openInBrowser");
        // What the screen asks of the navigator, seen before the application routes it.
        shell.navigator()->addEventListener(
            ActionEvent::EXECUTE_ACTION,
            [this](Event& e) {
                dispatched << QStringLiteral("action:") + static_cast<ActionEvent&>(e).actionId();
                // Stops the event after noting it, so the application's own listener does not
                // carry out the action. Priority 100 is what puts this listener ahead.
                e.stopImmediatePropagation();
            },
            100);
        shell.navigator()->addEventListener(
            NavigationEvent::GO_TO_VIEW,
            [this](Event& e) {
                const QString id = static_cast<NavigationEvent&>(e).viewId();
                dispatched << QStringLiteral("view:") + id;
                // Two views pass through: the settings screen, which the tests need open, and the
                // login screen, whose opening
                // connectButtonOpensTheLoginScreenWithItsAnonymousButton() checks. Others are
                // noted and stopped, so their screens are not needed.
                if (id != MobileConstants::PARAMETERS_VIEW && id != MobileConstants::LOGIN_VIEW)
                    e.stopImmediatePropagation();
            },
            100);
    }
    void cleanup()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        shell.tearDown();
    }

    // connection="false" hides both connection buttons whoever is logged in. Otherwise the user
    // decides: the anonymous account sees "connect", a real one "disconnect". Without a
    // CAPABILITIES element, connection counts as allowed and offline as not.
    void connectionButtonsFollowCapabilitiesAndTheSessionUser_data()
    {
        QTest::addColumn<QByteArray>("capabilities");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("connectShown");
        QTest::addColumn<bool>("disconnectShown");
        QTest::addColumn<bool>("offlineShown");
        QTest::newRow("anonymous account") << QByteArray("<CAPABILITIES connection=\"true\"/>") << "anonyme" << true
                                           << false << false;
        QTest::newRow("user account") << QByteArray("<CAPABILITIES connection=\"true\"/>") << "demo" << false << true
                                      << false;
        QTest::newRow("connection off") << QByteArray("<CAPABILITIES connection=\"false\" offline=\"true\"/>")
                                        << "demo" << false << false << true;
        QTest::newRow("no capabilities, anonymous") << QByteArray() << "anonyme" << true << false << false;
        QTest::newRow("no capabilities, user") << QByteArray() << "demo" << false << true << false;
    }
    void connectionButtonsFollowCapabilitiesAndTheSessionUser()
    {
        QFETCH(QByteArray, capabilities);
        QFETCH(QString, user);
        QFETCH(bool, connectShown);
        QFETCH(bool, disconnectShown);
        QFETCH(bool, offlineShown);
        // Theme and user are in place before the screen opens, since its buttons depend on both.
        // An empty capabilities value simply leaves the element out of the theme.
        QVERIFY(shell.loadTheme(ANONYMOUS + capabilities));
        ShellFixture::logInAs(user);
        ParametersView* view = openSettings();
        QVERIFY(view);
        QCOMPARE(view->connectButton()->isVisible(), connectShown);
        QCOMPARE(view->disconnectButton()->isVisible(), disconnectShown);
        QCOMPARE(view->offlineButton()->isVisible(), offlineShown);
        QVERIFY(view->storageButton()->isVisible());
        // Not on iOS, where the platform closes applications.
        QVERIFY(view->quitButton()->isVisible());
    }

    // The url decides whether the button appears and the label only names it, with "A propos" as
    // the fallback. A null caption in a row means that the button is expected to be hidden.
    void helpButtonFollowsTheCustomHelp_data()
    {
        QTest::addColumn<QByteArray>("help");
        QTest::addColumn<QString>("caption");
        QTest::newRow("url and label") << QByteArray("<CUSTOMHELP url=\"http://aide.example/\" label=\"Aide\"/>")
                                       << "Aide";
        QTest::newRow("url without label") << QByteArray("<CUSTOMHELP url=\"http://aide.example/\"/>") << "A propos";
        QTest::newRow("label without url") << QByteArray("<CUSTOMHELP label=\"Aide\"/>") << QString();
        QTest::newRow("no custom help") << QByteArray() << QString();
    }
    void helpButtonFollowsTheCustomHelp()
    {
        QFETCH(QByteArray, help);
        QFETCH(QString, caption);
        QVERIFY(shell.loadTheme(ANONYMOUS + help));
        ShellFixture::logInAs(QStringLiteral("anonyme"));
        ParametersView* view = openSettings();
        QCOMPARE(view->helpButton()->isVisible(), !caption.isNull());
        // A hidden button has no caption or click to check, so those rows end here.
        if (caption.isNull())
            return;
        QCOMPARE(view->helpButton()->label(), caption);
        view->helpButton()->click();
        QCOMPARE(browsed, QList<QUrl>{QUrl(QStringLiteral("http://aide.example/"))});
    }

    void helpPageOtherThanWebIsNotOpened()
    {
        QVERIFY(shell.loadTheme(ANONYMOUS + "<CUSTOMHELP url=\"file:///etc/passwd\" label=\"Aide\"/>"));
        ShellFixture::logInAs(QStringLiteral("anonyme"));
        ParametersView* view = openSettings();
        // The click must not hand over a file address. Nothing reaches the browser handler, and
        // the refused address appears in the log.
        view->helpButton()->click();
        QVERIFY(browsed.isEmpty());
        QVERIFY(loggedCount(QStringLiteral("file:///etc/passwd")) > 0);
    }

    void helpPageTheBrowserCannotOpenSaysSo()
    {
        QVERIFY(shell.loadTheme(ANONYMOUS + "<CUSTOMHELP url=\"http://aide.example/\"/>"));
        ShellFixture::logInAs(QStringLiteral("anonyme"));
        ParametersView* view = openSettings();
        // A browser that refuses the page.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "noSuchBrowser");
        // The handler now names a slot that this class does not have, so Qt's call by name fails
        // and the page counts as not opened. The alert quotes the button's caption, here the
        // fallback because the theme gives no label.
        view->helpButton()->click();
        QVERIFY(browsed.isEmpty());
        QVERIFY(VyAlert::lightPopUp());
        QCOMPARE(VyAlert::lightPopUp()->alertText(), QStringLiteral("Impossible d'ouvrir la page « A propos »."));
    }

    void connectButtonOpensTheLoginScreenWithItsAnonymousButton()
    {
        QVERIFY(shell.loadTheme(ANONYMOUS));
        // Switched off by hand so that the check after the click proves the connect button itself
        // turns the anonymous account back on.
        shell.app->applicationTheme->anonymousAccount()->enabled = false;
        ShellFixture::logInAs(QStringLiteral("anonyme"));
        ParametersView* view = openSettings();
        view->connectButton()->click();
        QCOMPARE(dispatched.last(), QStringLiteral("view:") + MobileConstants::LOGIN_VIEW);
        QVERIFY(shell.app->applicationTheme->anonymousAccount()->enabled);
        QVERIFY(shell.navigator()->activeView() != view);
    }

    void disconnectSendsTheCommandThenAsksForTheAnonymousLogin()
    {
        FakeCommandAnswers::install(*shell.server);
        auto config = std::make_shared<ServerConfig>();
        // Drops the last character of the base URL because the folder brings its own leading
        // slash; joining the two would otherwise double it.
        config->setServerAddress(shell.server->baseUrl().toString().chopped(1));
        config->setFolder(QStringLiteral("/demo/"));
        FormatterFactory::getInstance()->setServerConfig(config);
        QVERIFY(shell.loadTheme(ANONYMOUS));
        // Built by hand because the command needs a session id as well as a name: the server
        // receives them joined as demo!S1D.
        auto user = std::make_shared<User>(QStringLiteral("demo"));
        user->setId(QStringLiteral("S1D"));
        FormatterFactory::getInstance()->setUser(user);
        ParametersView* view = openSettings();
        view->disconnectButton()->click();
        // Checked straight after the click, while the command needs the event loop to reach the
        // server. The anonymous login is thus requested without waiting for the answer to
        // Disconnect.
        QCOMPARE(dispatched.last(), QStringLiteral("action:") + MobileConstants::GET_ANONYMOUS_USER);
        QTRY_COMPARE(shell.server->commands(QStringLiteral("Disconnect")).size(), 1);
        const QList<FakeRequest> sent = shell.server->commands(QStringLiteral("Disconnect"));
        QCOMPARE(sent.first().value(QStringLiteral("USER")), QStringLiteral("demo!S1D"));
    }

    void storageAndOfflineButtonsRequestTheirScreens()
    {
        QVERIFY(shell.loadTheme(ANONYMOUS + "<CAPABILITIES offline=\"true\"/>"));
        ShellFixture::logInAs(QStringLiteral("anonyme"));
        ParametersView* view = openSettings();
        // Forgets what opening the screen has noted, so that the comparison below sees the two
        // clicks alone, in click order.
        dispatched.clear();
        view->storageButton()->click();
        view->offlineButton()->click();
        QCOMPARE(dispatched, (QStringList{QStringLiteral("view:") + MobileConstants::STORAGE_MANAGEMENT_VIEW,
                                          QStringLiteral("view:") + MobileConstants::OFFLINE_SETTINGS_VIEW}));
    }

    void quitButtonEndsTheApplication()
    {
        int exits = 0;
        // Quitting reaches the exit handler although init() stops each EXECUTE_ACTION event, so
        // the button must not come to depend on an action routed by the application.
        shell.app->setExitHandler([&exits] { ++exits; });
        QVERIFY(shell.loadTheme(ANONYMOUS));
        ParametersView* view = openSettings();
        view->quitButton()->click();
        QCOMPARE(exits, 1);
    }

    void screenshot()
    {
        QVERIFY(shell.loadTheme(ANONYMOUS
                                + "<CAPABILITIES connection=\"true\" offline=\"true\"/>"
                                  "<CUSTOMHELP url=\"http://aide.example/\"/>"));
        ShellFixture::logInAs(QStringLiteral("demo"));
        ParametersView* view = openSettings();
        QCOMPARE(shell.navigator()->titleLabel()->text(), ParametersView::TITLE);
        // Five buttons for this theme and user. The connect button is absent because "demo" is a
        // real account, for which the screen offers disconnection instead.
        for (BasicButton* b : {view->disconnectButton(), view->storageButton(), view->offlineButton(),
                               view->helpButton(), view->quitButton()})
            QVERIFY(b->isVisible() && b->height() >= BasicButton::MIN_HEIGHT);
        QVERIFY(!writeScreenshot(view, QStringLiteral("ParametersView")).isEmpty());
    }
};

QTEST_MAIN(tst_ParametersView)
#include "tst_ParametersView.moc"
