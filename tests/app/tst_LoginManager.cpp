/*
 * Runs the login manager inside the complete mobile application against a fake server, and judges
 * it by the commands the server received, the pop-ups on screen and the counters kept by event
 * listeners. init() resets the process-wide state, starts server, window and host, and ends with
 * startApp(), which builds the application and attaches the listeners. Most tests log in through
 * requestLogin(), which returns once the login and the request queue are idle; those that look at
 * a login half-way dispatch the event themselves. Faults are planted per command word and number
 * of answers before the command is sent.
 */
#include "AppTestSupport.h"
#include "../storage/StorageTestSupport.h"

#include "app/shell/ActionEvent.h"
#include "app/shell/ApplicationManager.h"
#include "app/config/ApplicationTheme.h"
#include "app/login/ILoginView.h"
#include "app/login/LoginManager.h"
#include "app/login/LoginUserEvent.h"
#include "app/config/MainConfig.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/shell/UrlMonitor.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/events/SyncManagerEvent.h"
#include "protocol/model/User.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"
#include "storage/sql/PersistorManager.h"
#include "storage/sql/StatementPool.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/stores/StorageEnvironment.h"
#include "storage/stores/UserPersistor.h"

#include "FakeCommandAnswers.h"
#include "FakeServer.h"

#include <QTest>
#include <QWidget>

namespace {

const QString THEME_FILE = QStringLiteral("/demo/xml/theme.xml");
const QByteArray THEME = "<ANONYMOUS showLoginWindow=\"true\" defaultUsername=\"anonyme\" defaultPassword=\"anonyme\"/>"
                         "<COPYRIGHT>© Ville &amp; Cie</COPYRIGHT>";
// Two application prefixes. Users are stored per prefix, so a user stored under the first must not
// be found under the second.
const QString APPLICATION = QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
const QString OTHER_APPLICATION = QStringLiteral("92eb5ffee6ae2fec3ad71c777531578f");

// The login screen as the manager drives it.
struct TestLoginView : ILoginView {
    // Counted instead of flagged, so that a test can require exactly one unlock and catch a second
    // one.
    int locks = 0;
    int unlocks = 0;
    ILoginManager* manager = nullptr;
    IApplicationManager* applicationManager = nullptr;
    QWidget widget;

    void setApplicationManager(IApplicationManager* m) override { applicationManager = m; }
    void setLoginManager(ILoginManager* m) override { manager = m; }
    void lock() override { ++locks; }
    void unlock() override { ++unlocks; }
    // Hands out a member's address, so the view has to stay alive as long as the login manager may
    // use it.
    QWidget* loginWidget() override { return &widget; }
};

} // namespace

// Every login path of the login manager against the fake server, and the
// session kept open around it.
class tst_LoginManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typedLoginOpensTheSession_data();
    void typedLoginOpensTheSession();
    void twoLoginsBeforeAnyAnswerEachFinish();
    void refusedLoginUnlocksAndReleasesTheScreen_data();
    void refusedLoginUnlocksAndReleasesTheScreen();
    void unansweredLoginTimesOut_data();
    void unansweredLoginTimesOut();
    void timeOutAfterAnErrorAnswerLeavesTheNextCommandAlone();
    void shortRsaKeyStopsTheLogin();
    void singleSignOnSendsTheLaunchIdentity_data();
    void singleSignOnSendsTheLaunchIdentity();
    void typedLoginAfterSingleSignOnUsesThePasswordExchange();
    void singleSignOnEntryWithoutIdentityFollowsTheTheme_data();
    void singleSignOnEntryWithoutIdentityFollowsTheTheme();
    void anonymousAccountLogsIn();
    void stoppedServiceIsReportedUntilTheFirstLogin();
    void stoppedServiceStopsTheKeepAliveOnlyWithoutAnOpenSession_data();
    void stoppedServiceStopsTheKeepAliveOnlyWithoutAnOpenSession();
    void permissionRefusalOfTheExtensionResetsTheApplication();
    void offlineLoginChecksTheStoredUser_data();
    void offlineLoginChecksTheStoredUser();
    void offlineLoginWithoutStoreSaysWhy();
    void keepAliveTicksOnlyWhileOnline();
    void expiredSessionLogsInAgain_data();
    void expiredSessionLogsInAgain();
    void twoExpiredAnswersOpenOneSession();
    void lateLoginAnswerSendsNothingWithoutSessionNorTheFailedPassword();
    void expiryAfterAFailedReloginAsksTheUser();
    void answerToAGivenUpLoginIsIgnored();
    void sampleAccountLogsInOnlineThenOffline();
    void networkReturnOpensTheSessionOfAnOfflineLogin();
    void forcedLoginOpensTheLoginScreen();
    void launchUriGivesTheSingleSignOnIdentityAndPort();
    void firstLoginFinishedOpensTheMap();
    void floatingLoginWindowStaysCentredUntilRemoved();

private:
    // Without `served`, the theme and server settings come from the start-up chain.
    void startApp(bool served = true);
    void chooseSampleApplication();
    void setAuthMode(const QString& mode);
    // Dispatches a login request and waits until it ends one way or the other.
    void requestLogin(const QString& name, const QString& password);
    void waitIdle();
    QStringList visibleMessages() const;
    QStringList commandWords() const;
    void storeOnline(const QString& name, const QString& password);

    // Declared first, so it is destroyed last, after the application that uses it.
    StorageFixture m_storage;
    std::unique_ptr<FakeServer> m_server;
    QString m_applicationUrl;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<OverlayPopUpHost> m_host;
    std::unique_ptr<OrvikMobileGP> m_app;
    // The theme gets a pointer to this store, so it must outlive the application.
    MemoryFileStore m_files;
    // Owned by the application: valid from startApp() until m_app is reset.
    LoginManager* m_login = nullptr;
    TestLoginView m_view;
    // Number of LOGIN_FINISHED events since init(), or since a test set it back to zero. A refused
    // or timed-out login leaves it unchanged.
    int m_finished = 0;
    int m_releases = 0;
    QStringList m_actions;
    // Views asked for, in order, written as the view id or as "id:data" when the event carries
    // data, for example the map view followed by ":init".
    QStringList m_views;
    bool m_exited = false;
};

// The order matters: subscriptions and singletons are cleared before the application exists,
// because clearing them later would cut the listeners it has just attached.
void tst_LoginManager::init()
{
    m_storage.setUp();
    StorageEnvironment::setStoragePermissionGranted(true);
    // Short intervals let queued database writes happen within a test's waiting time.
    QueuedPersistor::setIntervals(20, 20, 20);
    PersistorBase::PREFIX_APPNAME = APPLICATION;
    ServerConfig::resetRunState();
    UrlMonitor::setPollInterval(50);
    EventBroker::clearAllSubscriptions();
    FormatterFactory::reset();
    RequestManager::resetInstance();
    RequestManager::IS_ONLINE = true;
    LoginManagerBase::APP_PORT = QString();
    // Keeps pop-ups from hiding by themselves, so visibleMessages() still finds them after a slow
    // test step.
    BasicPopUp::setDefaultHideDelay(60000);

    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_applicationUrl = m_server->applicationUrl().toString();
    FakeCommandAnswers::install(*m_server, true);
    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 700);
    m_window->show();
    m_host = std::make_unique<OverlayPopUpHost>(m_window.get());
    IPopUpHost::setCurrent(m_host.get());
    m_view.locks = m_view.unlocks = 0;
    m_finished = m_releases = 0;
    m_actions.clear();
    m_views.clear();
    m_exited = false;
    // Comes last because it loads the theme from the server and needs the pop-up host and reset
    // counters.
    startApp();
}

// Builds one application and attaches the counters to it. It can be called again in the same test
// after m_app has been reset, which is how a second run is played.
void tst_LoginManager::startApp(bool served)
{
    m_app = std::make_unique<OrvikMobileGP>();
    // Records the request to exit, so that a test can check for it and go on.
    m_app->setExitHandler([this] { m_exited = true; });
    m_app->initialize();
    m_login = m_app->loginManager;
    QVERIFY(m_login);
    // Far below the delays the tests plant (600, 900 and 1500), so a delayed answer reliably comes
    // after the login has been given up.
    m_login->setServerTimeout(300);
    m_login->setLoginView(&m_view);
    m_login->addEventListener(LoginManagerBase::LOGIN_FINISHED, [this](Event&) { ++m_finished; });
    RequestManager::getInstance()->addEventListener(RequestManager::RELEASE_APPLICATION,
                                                    [this](Event&) { ++m_releases; });
    m_app->navigator()->addEventListener(ActionEvent::EXECUTE_ACTION, [this](Event& e) {
        m_actions << static_cast<ActionEvent&>(e).actionId();
    }, 10);
    m_app->navigator()->addEventListener(NavigationEvent::GO_TO_VIEW, [this](Event& e) {
        const auto& go = static_cast<NavigationEvent&>(e);
        m_views << go.viewId() + (go.data().isValid() ? ":" + go.data().toString() : QString());
    }, 10);

    if (!served)
        return;
    ApplicationManager* manager = m_app->applicationManager;
    auto server = std::make_shared<ServerConfig>();
    // The base address ends with a slash and the folder begins with one, so the last character is
    // cut to avoid a double slash.
    server->setServerAddress(m_server->baseUrl().toString().chopped(1));
    server->setFolder(QStringLiteral("/demo/"));
    server->setServerPort(QStringLiteral("8100"));
    manager->mainConfig()->setServerConfig(server);
    ApplicationTheme* theme = m_app->applicationTheme;
    theme->setPersistor(&m_files);
    theme->setAbsoluteUrl(m_server->url("/demo/").toString());
    QVERIFY(loadServedTheme(*m_server, *theme, THEME_FILE, THEME));
}

// Takes things down from the top: the application first, as it uses the host, server and storage,
// then what it stood on. Static values are put back for the next test.
void tst_LoginManager::cleanup()
{
    m_app.reset();
    m_login = nullptr;
    // The current host is cleared before the one it points to is destroyed, and left alone if
    // another host has taken its place.
    if (IPopUpHost::current() == m_host.get())
        IPopUpHost::setCurrent(nullptr);
    m_host.reset();
    m_window.reset();
    m_server.reset();
    RequestManager::resetInstance();
    FormatterFactory::reset();
    EventBroker::clearAllSubscriptions();
    LoginManagerBase::APP_PORT = QString();
    BasicPopUp::setDefaultHideDelay(BasicPopUp::HIDE_DELAY);
    resetThemeEffects();
    UrlMonitor::resetIntervals();
    ServerConfig::resetRunState();
    m_storage.tearDown();
}

void tst_LoginManager::setAuthMode(const QString& mode)
{
    m_app->applicationManager->mainConfig()->serverConfig()->setAuthentificationMode(mode);
}

// The event lives on the stack and dispatching is synchronous; what follows is asynchronous, hence
// the wait. It returns after a refusal or a time-out as well, so callers must check m_finished to
// know how the login ended.
void tst_LoginManager::requestLogin(const QString& name, const QString& password)
{
    LoginUserEvent request(LoginUserEvent::LOGIN_USER, name, password);
    m_login->dispatchEvent(request);
    waitIdle();
}

void tst_LoginManager::waitIdle()
{
    // The three conditions go together: the login may have its answer while follow-up commands are
    // still queued, and the queue may be empty while its last command is still in flight.
    QTRY_VERIFY_WITH_TIMEOUT(!m_login->isAwaitingAnswer() && RequestManager::getInstance()->requestsLeft() == 0
                                 && !RequestManager::getInstance()->isProcessingRequest(),
                             5000);
}

// Gives the open pop-ups as "title | text". Closed ones are filtered out because a pop-up can
// remain a child of the window after it has been closed.
QStringList tst_LoginManager::visibleMessages() const
{
    QStringList texts;
    for (BasicPopUp* popUp : m_window->findChildren<BasicPopUp*>())
        if (popUp->isVisible() && !popUp->isClosed())
            texts << popUp->label() + " | " + popUp->alertText();
    return texts;
}

QStringList tst_LoginManager::commandWords() const
{
    QStringList words;
    for (const FakeRequest& r : m_server->commands())
        words << r.commandWord;
    return words;
}

// Logs in online and waits until the user is written, so that a later offline login can find it.
// It expects m_finished to become 1, so it has to be the first successful login since the counter
// was reset.
void tst_LoginManager::storeOnline(const QString& name, const QString& password)
{
    UserPersistor* store = m_app->userPersistor();
    QVERIFY(store);
    requestLogin(name, password);
    QCOMPARE(m_finished, 1);
    // Insert queue, update queue and running batch must all be done: a row taken from a queue is
    // not yet written while its batch runs.
    QTRY_VERIFY(!store->queuedInsertCount() && !store->queuedUpdateCount() && !store->batchRunning());
}

// The mode is compared with its case: "RSA" fetches a key and then connects, while "rsa" and an
// empty mode fall back to the single MD5 command.
void tst_LoginManager::typedLoginOpensTheSession_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("md5") << "MD5" << QStringList{"ConnectXML"};
    QTest::newRow("rsa with the server's key") << "RSA" << QStringList{"GetConnectionPageRSA", "ConnectRSAXML"};
    QTest::newRow("rsa in lower case is md5") << "rsa" << QStringList{"ConnectXML"};
    QTest::newRow("no mode is md5") << "" << QStringList{"ConnectXML"};
}

void tst_LoginManager::typedLoginOpensTheSession()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, words);
    setAuthMode(mode);
    requestLogin("demo", "demo");

    QCOMPARE(commandWords(), words);
    QCOMPARE(m_finished, 1);
    QVERIFY(visibleMessages().isEmpty());
    // The login command is the last one in both exchanges, after the key request in the RSA case.
    const FakeRequest login = m_server->commands().last();
    // Neither the password nor the session of anyone else leaves in clear.
    QVERIFY(!login.value("ACTION").contains("PASSWORD=demo!"));
    QVERIFY(!login.hasKey("USER"));

    std::shared_ptr<User> user = FormatterFactory::getInstance()->user();
    QVERIFY(user);
    // Same shared object on both sides, not two equal users.
    QCOMPARE(m_app->applicationManager->user(), user);
    QCOMPARE(user->name(), QStringLiteral("demo"));
    QVERIFY(!user->id().isEmpty());
    QVERIFY(user->isRoot());
    QCOMPARE(user->paramsXML(),
             "<clientParams><copyright>© Ville &amp; Cie</copyright><outputDir>" + m_server->baseUrl().toString().chopped(1)
                 + "/demo/images/</outputDir><inseeCode>75056</inseeCode><userGroups>"
                 + user->groups().join(',') + "</userGroups><userName>demo</userName></clientParams>");
    QVERIFY(m_login->hasOrvikSession);
    QVERIFY(m_view.locks >= 1);
    QVERIFY(m_login->isKeepAliveRunning());
    // No password, digest or session id reaches the log.
    for (const auto& m : DebugLogger::cacheLog()) {
        // The digest is checked as well as the session id, because the MD5 exchange sends that
        // digest in place of the password.
        QVERIFY2(!m.message().contains(User::md5Hex("demo")), qPrintable(m.message()));
        QVERIFY2(!m.message().contains(user->id()), qPrintable(m.message()));
    }
}

void tst_LoginManager::twoLoginsBeforeAnyAnswerEachFinish()
{
    LoginUserEvent first(LoginUserEvent::LOGIN_USER, "anonyme", "anonyme");
    // Dispatched without waiting, so the second login is requested while the first one has no
    // answer yet.
    m_login->dispatchEvent(first);
    requestLogin("demo", "demo");
    QCOMPARE(commandWords(), (QStringList{"ConnectXML", "ConnectXML"}));
    QCOMPARE(m_finished, 2);
    // Both answers wrote into the session user of the later request.
    QCOMPARE(FormatterFactory::getInstance()->user()->name(), QStringLiteral("demo"));
    QCOMPARE(m_app->applicationManager->user(), FormatterFactory::getInstance()->user());
}

// An empty answer means the fake server replies as it normally does to a wrong password; otherwise
// the given text replaces its reply.
void tst_LoginManager::refusedLoginUnlocksAndReleasesTheScreen_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << QByteArray() << "Erreur de connexion... | Informations utilisateur incorrectes";
    QTest::newRow("answer naming no user") << QByteArray("<IDENTIFICATION><GROUPS/></IDENTIFICATION>")
                                           << "Erreur de connexion... | " + LoginManagerBase::UNREADABLE_ANSWER_TEXT;
}

void tst_LoginManager::refusedLoginUnlocksAndReleasesTheScreen()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    if (!answer.isEmpty())
        m_server->setAnswer("ConnectXML", answer);
    // Starts from another mode, so the check below proves that a wrong password brings the manager
    // back to the typed login.
    m_login->setLoginMode(LoginManagerBase::SHOW_LOGIN_WINDOW);
    requestLogin("demo", "wrong");
    QCOMPARE(m_finished, 0);
    QCOMPARE(visibleMessages(), QStringList{message});
    if (answer.isEmpty())
        QCOMPARE(m_login->loginMode(), LoginManagerBase::ORVIK_LOGIN);
    // Exactly one unlock, although both an error message and a release of the application follow
    // from the same answer.
    QCOMPARE(m_view.unlocks, 1);
    QVERIFY(m_releases >= 1);
    QVERIFY(!m_app->isLoading());
    QVERIFY(!m_login->hasOrvikSession);
    QVERIFY(!m_login->isKeepAliveRunning());
}

void tst_LoginManager::unansweredLoginTimesOut_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::newRow("no answer in time") << FakeFault::delay(1500);
    // An ERROR answer reaches no handler: only the time-out ends the login.
    QTest::newRow("error answer") << FakeFault::error(12);
}

void tst_LoginManager::unansweredLoginTimesOut()
{
    QFETCH(FakeFault, fault);
    // The last argument limits the fault to one answer.
    m_server->failCommand("ConnectXML", fault, 1);
    LoginUserEvent request(LoginUserEvent::LOGIN_USER, "demo", "demo");
    m_login->dispatchEvent(request);
    // Seen right after the dispatch, before the event loop can bring an answer, so the wait that
    // follows really starts from a pending login.
    QVERIFY(m_login->isAwaitingAnswer());
    QTRY_VERIFY(!m_login->isAwaitingAnswer());
    QTRY_COMPARE(visibleMessages(), QStringList{"Erreur de connexion... | Pas de réponse du serveur"});
    QCOMPARE(m_view.unlocks, 1);
    // -1 means that no login wait is being timed.
    QCOMPARE(m_login->latestTimerStart(), qint64(-1));
    QVERIFY(m_releases >= 1);
    QCOMPARE(m_finished, 0);
    // The queue goes on: the next login is sent and answered.
    m_server->clearFaults();
    // A delayed answer is still on its way here: the login gives up after 300 but the reply takes
    // 1500. The next login has to wait until the queue has finished with it.
    QTRY_VERIFY_WITH_TIMEOUT(!RequestManager::getInstance()->isProcessingRequest(), 3000);
    requestLogin("demo", "demo");
    QCOMPARE(m_finished, 1);
}

// Guards the case where the login's own command is over but its wait is not. The error comes back
// quickly, the queue moves on to the next command, and the time-out must end the login without
// cancelling that command.
void tst_LoginManager::timeOutAfterAnErrorAnswerLeavesTheNextCommandAlone()
{
    m_server->failCommand("ConnectXML", FakeFault::error(12), 1);
    // The delay of 600 is twice the login wait of 300, so this command is still unanswered when
    // the time-out fires.
    m_server->failCommand("ReloadAuthentication", FakeFault::delay(600), 1);
    LoginUserEvent request(LoginUserEvent::LOGIN_USER, "demo", "demo");
    m_login->dispatchEvent(request);
    bool answered = false;
    RequestManager::getInstance()->sendRequest(FormatterFactory::getInstance()->createReloadAuthenticationCommand(),
                                               [&answered](const XmlAnswer&) { answered = true; });
    // The time-out fires while the later command is still in flight.
    QTRY_VERIFY(!m_login->isAwaitingAnswer());
    QVERIFY(RequestManager::getInstance()->isProcessingRequest());
    // Also keeps the local flag alive until the callback that refers to it has run.
    QTRY_VERIFY_WITH_TIMEOUT(answered, 3000);
}

void tst_LoginManager::shortRsaKeyStopsTheLogin()
{
    setAuthMode("RSA");
    // The modulus ff is 255, a key of a single byte, which leaves no room for the encoded
    // password. The login must stop after the key request, without sending the connect command.
    m_server->setAnswer("GetConnectionPageRSA",
                        "<RSAPAGE><MODULUS>ff</MODULUS><EXPONENT>3</EXPONENT><IDRSA>K</IDRSA></RSAPAGE>");
    requestLogin("demo", "demo");
    QCOMPARE(commandWords(), QStringList{"GetConnectionPageRSA"});
    QCOMPARE(visibleMessages(), QStringList{"Erreur... | L'encodage de la clé RSA a échoué"});
    QCOMPARE(m_login->latestTimerStart(), qint64(-1));
    QCOMPARE(m_view.unlocks, 1);
    QCOMPARE(m_finished, 0);
    QVERIFY(!m_app->isLoading());
}

// Groups choose the command: with groups the identity goes out as SSOConnect, while empty and null
// groups both lead to VerifyUser.
void tst_LoginManager::singleSignOnSendsTheLaunchIdentity_data()
{
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("word");
    QTest::newRow("with groups") << "terrain,admin" << "SSOConnect";
    QTest::newRow("empty groups") << "" << "VerifyUser";
    QTest::newRow("no groups") << QString() << "VerifyUser";
}

void tst_LoginManager::singleSignOnSendsTheLaunchIdentity()
{
    QFETCH(QString, groups);
    QFETCH(QString, word);
    // The identity is set before init(), which reads it to choose the login mode.
    m_login->ssoUserName = "bob";
    m_login->ssoUserId = "B-42";
    m_login->ssoUserGroups = groups;
    m_login->init();
    waitIdle();
    QCOMPARE(m_login->loginMode(), LoginManagerBase::SINGLE_SIGN_ON);
    QCOMPARE(commandWords(), QStringList{word});
    const FakeRequest sent = m_server->commands().first();
    if (word == "SSOConnect") {
        QCOMPARE(sent.value("ACTION"), QStringLiteral("SSOConnect!USERNAME=bob!GROUPS=terrain,admin!DESCRIPTION=B-42"));
        QCOMPARE(FormatterFactory::getInstance()->user()->groups(), (QStringList{"terrain", "admin"}));
    } else {
        // VerifyUser carries the identity in USER as "name!id", where other commands carry the
        // session id after the name.
        QCOMPARE(sent.value("USER"), QStringLiteral("bob!B-42"));
    }
    QCOMPARE(m_finished, 1);
    QCOMPARE(FormatterFactory::getInstance()->user()->id(), FakeCommandAnswers::SSO_SESSION_ID);

    // The re-login of an expired session goes through single sign-on again.
    m_server->clearRequests();
    m_login->relogUser();
    waitIdle();
    QCOMPARE(commandWords(), QStringList{word});
    QCOMPARE(m_finished, 2);
}

// The single sign-on identity stays set after its login, so the manager could wrongly reuse it.
// Two refused passwords must leave m_finished at 1, and the right one brings it to 2.
void tst_LoginManager::typedLoginAfterSingleSignOnUsesThePasswordExchange()
{
    m_login->ssoUserName = "bob";
    m_login->ssoUserId = "B-42";
    // No groups are set, so this first login goes through VerifyUser.
    m_login->init();
    waitIdle();
    QCOMPARE(m_finished, 1);
    m_server->clearRequests();
    // Someone types another account, or the single-sign-on name with a password:
    // the server must check that password.
    requestLogin("demo", "wrong");
    requestLogin("bob", "guess");
    QCOMPARE(commandWords(), (QStringList{"ConnectXML", "ConnectXML"}));
    QCOMPARE(m_finished, 1);
    requestLogin("demo", "demo");
    QCOMPARE(m_finished, 2);
    QCOMPARE(FormatterFactory::getInstance()->user()->name(), QStringLiteral("demo"));
}

void tst_LoginManager::singleSignOnEntryWithoutIdentityFollowsTheTheme_data()
{
    QTest::addColumn<bool>("loginWindow");
    QTest::newRow("theme asks for the login window") << true;
    QTest::newRow("theme logs in anonymously") << false;
}

void tst_LoginManager::singleSignOnEntryWithoutIdentityFollowsTheTheme()
{
    QFETCH(bool, loginWindow);
    // Overrides the value loaded with the theme, which asks for the login window.
    m_app->applicationTheme->anonymousAccount()->showLoginWindow = loginWindow;
    ActionEvent sso(ActionEvent::EXECUTE_ACTION, MobileConstants::CONNECT_SSO);
    m_app->navigator()->dispatchEvent(sso);
    waitIdle();
    // With the window the manager sends nothing and waits for the user. Without it, the theme's
    // anonymous account is logged in at once, which costs one command.
    if (loginWindow) {
        // The user must act on the login window: the screen is not left busy.
        QCOMPARE(m_login->loginMode(), LoginManagerBase::ORVIK_LOGIN);
        QVERIFY(commandWords().isEmpty());
        QCOMPARE(m_finished, 0);
    } else {
        QCOMPARE(m_login->loginMode(), LoginManagerBase::SHOW_LOGIN_WINDOW);
        QCOMPARE(commandWords(), QStringList{"ConnectXML"});
        QCOMPARE(m_finished, 1);
        QVERIFY(m_login->isUserLoggedAsAnonymous());
    }
    QVERIFY(!m_app->isLoading());
}

void tst_LoginManager::anonymousAccountLogsIn()
{
    ActionEvent anonymous(ActionEvent::EXECUTE_ACTION, MobileConstants::GET_ANONYMOUS_USER);
    m_app->navigator()->dispatchEvent(anonymous);
    // Checked before the event loop runs: the busy state has to begin with the action and not with
    // the answer.
    QVERIFY(m_app->isLoading());
    waitIdle();
    QCOMPARE(commandWords(), QStringList{"ConnectXML"});
    QCOMPARE(FakeCommandAnswers::actionItems(m_server->commands().first()).value("USERNAME"),
             QStringLiteral("anonyme"));
    QCOMPARE(m_finished, 1);
    QVERIFY(m_login->isUserLoggedAsAnonymous());
    QVERIFY(!m_app->isLoading());
    // A count of zero shows that the action reached its manager and was not reported as unhandled.
    QCOMPARE(loggedCount(OrvikMobileGP::MISSING_MANAGER_LOG + MobileConstants::GET_ANONYMOUS_USER), 0);
}

void tst_LoginManager::stoppedServiceIsReportedUntilTheFirstLogin()
{
    // A JSON body in place of the XML answer is what the manager takes as a stopped service.
    m_server->failCommand("ConnectXML", FakeFault::jsonBody(), 1);
    requestLogin("demo", "demo");
    QCOMPARE(visibleMessages(), QStringList{"Information... | " + LoginManagerBase::SERVICE_STOPPED_TEXT});
    QCOMPARE(m_login->latestTimerStart(), qint64(-1));
    QVERIFY(!m_login->isAwaitingAnswer());
    QCOMPARE(m_finished, 0);
    // Closed by hand because pop-ups stay up for a minute in these tests and would still be
    // counted in the check for silence further down.
    for (BasicPopUp* popUp : m_window->findChildren<BasicPopUp*>())
        popUp->close();

    requestLogin("demo", "demo");
    QCOMPARE(m_finished, 1);
    QVERIFY(m_login->isKeepAliveRunning());
    // After the first login the manager says nothing, and the open session is kept alive.
    m_server->failCommand("GetServices", FakeFault::jsonBody(), 1);
    RequestManager::getInstance()->sendRequest(FormatterFactory::getInstance()->createGetServices());
    waitIdle();
    QVERIFY(visibleMessages().isEmpty());
    QVERIFY(m_login->isKeepAliveRunning());
}

// The same answer has two meanings. In an open session it concerns one command and the ticks go
// on; when it meets the re-login there is no session left to keep alive, and they stop.
void tst_LoginManager::stoppedServiceStopsTheKeepAliveOnlyWithoutAnOpenSession_data()
{
    QTest::addColumn<bool>("expired");
    QTest::newRow("open session, one command answered so") << false;
    QTest::newRow("expired session, its re-login answered so") << true;
}

void tst_LoginManager::stoppedServiceStopsTheKeepAliveOnlyWithoutAnOpenSession()
{
    QFETCH(bool, expired);
    // Set before the login, which starts the timer with this interval.
    m_login->setKeepAliveInterval(200);
    requestLogin("demo", "demo");
    QVERIFY(m_login->isKeepAliveRunning());
    if (expired) {
        // Error 66 expires the session, which triggers a re-login, and that re-login then meets
        // the stopped service.
        m_server->failCommand("GetServices", FakeFault::error(66), 1);
        m_server->failCommand("ConnectXML", FakeFault::jsonBody(), 1);
    } else {
        m_server->failCommand("GetServices", FakeFault::jsonBody(), 1);
    }
    RequestManager::getInstance()->sendRequest(FormatterFactory::getInstance()->createGetServices());
    // Two in all: the first login, whose request has not been cleared, and the re-login. Waiting
    // for it first keeps waitIdle() from returning before the re-login has been sent.
    if (expired)
        QTRY_COMPARE(m_server->commands("ConnectXML").size(), 2);
    waitIdle();
    // A re-login that met a stopped service had no answer to read.
    const QStringList told = expired ? QStringList{"Erreur de connexion... | Pas de réponse du serveur"}
                                     : QStringList();
    QCOMPARE(visibleMessages(), told);
    QCOMPARE(m_login->isKeepAliveRunning(), !expired);
    m_server->clearRequests();
    if (!expired) {
        // The ticks still reach the server with the session.
        QVERIFY(m_server->waitForRequests(1));
        const FakeRequest tick = m_server->commands().first();
        QCOMPARE(tick.value("PLUGIN_ACTION"), LoginManager::KEEP_ALIVE_ACTION);
        QCOMPARE(tick.value("USER"), "demo!" + FormatterFactory::getInstance()->user()->id());
    } else {
        // The next login opens the session and keeps it alive again.
        requestLogin("demo", "demo");
        // The first login and this one; the failed re-login in between added nothing.
        QCOMPARE(m_finished, 2);
        QVERIFY(m_login->isKeepAliveRunning());
    }
}

void tst_LoginManager::permissionRefusalOfTheExtensionResetsTheApplication()
{
    requestLogin("demo", "demo");
    QCOMPARE(m_finished, 1);
    // The login itself may unlock the screen, so the refusals are counted from here.
    const int unlocks = m_view.unlocks;
    // A refusal of another extension unlocks the screen and says nothing.
    RequestManager::getInstance()->sendRequest(FormatterFactory::getInstance()->createPluginCommand("Absent.action"));
    waitIdle();
    QVERIFY(visibleMessages().isEmpty());
    QCOMPARE(m_view.unlocks, unlocks + 1);

    // Error 65 is the permission refusal. It resets the application when it concerns the extension
    // that keeps the session alive.
    m_server->failCommand("Plugin", FakeFault::error(65), 1);
    RequestManager::getInstance()->sendRequest(FormatterFactory::getInstance()->createPluginCommand(
        LoginManager::KEEP_ALIVE_PLUGIN, {{"PLUGIN_ACTION", "GetFunctions"}}));
    waitIdle();
    QCOMPARE(visibleMessages(), QStringList{"Erreur... | " + LoginManagerBase::MISSING_EXTENSION_TEXT});
    QCOMPARE(m_view.unlocks, unlocks + 2);
    // The exit waits for the user: nothing happens while the message is open, and closing it
    // resets the application and leaves it.
    QVERIFY(!m_exited);
    for (BasicPopUp* popUp : m_window->findChildren<BasicPopUp*>())
        popUp->close();
    QVERIFY(m_exited);
    QVERIFY(m_actions.contains(MobileConstants::RESET_APP));
}

// A null message marks the row that must succeed. The others must fail with the given text,
// including the right name and password under another application's prefix.
void tst_LoginManager::offlineLoginChecksTheStoredUser_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("right password") << APPLICATION << "demo" << "demo" << QString();
    QTest::newRow("wrong password") << APPLICATION << "demo" << "wrong" << LoginManager::OFFLINE_REFUSED_TEXT;
    QTest::newRow("never stored") << APPLICATION << "paul" << "demo" << LoginManager::OFFLINE_REFUSED_TEXT;
    QTest::newRow("another application") << OTHER_APPLICATION << "demo" << "demo"
                                         << LoginManager::OFFLINE_REFUSED_TEXT;
    QTest::newRow("no user name") << APPLICATION << "" << "" << LoginManager::NO_USER_NAME_LOG;
}

void tst_LoginManager::offlineLoginChecksTheStoredUser()
{
    QFETCH(QString, application);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    m_app->applicationComplete();
    // The user store opens and loads its keys in the background, and storing a user needs it
    // ready.
    QTRY_VERIFY(m_app->userPersistor() && m_app->userPersistor()->keysLoaded());
    storeOnline("demo", "demo");
    const QString onlineGroups = FormatterFactory::getInstance()->user()->groups().join(',');

    RequestManager::IS_ONLINE = false;
    // Switched after the user was stored, so the other prefix looks for a user that only the first
    // one has.
    PersistorBase::PREFIX_APPNAME = application;
    m_server->clearRequests();
    m_app->setLoading();
    LoginUserEvent request(LoginUserEvent::LOGIN_USER, name, password);
    m_login->dispatchEvent(request);
    // An offline login asks the local store and not the server, so no server wait may be pending.
    QVERIFY(!m_login->isAwaitingAnswer());
    if (message.isNull()) {
        // One for the online login inside storeOnline() and one for this offline login.
        QTRY_COMPARE(m_finished, 2);
        // A user accepted offline has no server session, which lets the manager log in for real
        // once the network is back.
        QVERIFY(!m_login->hasOrvikSession);
        std::shared_ptr<User> user = FormatterFactory::getInstance()->user();
        QCOMPARE(user->name(), QStringLiteral("demo"));
        QCOMPARE(user->clearPassword(), QStringLiteral("demo"));
        QCOMPARE(user->groups().join(','), onlineGroups);
        QVERIFY(user->isRoot());
        QVERIFY(visibleMessages().isEmpty());
    } else {
        // A failed offline login says why and leaves the busy state.
        QTRY_COMPARE(visibleMessages(), QStringList{"Erreur... | " + message});
        QVERIFY(!m_app->isLoading());
        QCOMPARE(m_finished, 1);
        // After a refusal the user of the earlier online login remains, together with the session
        // flag.
        QVERIFY(m_login->hasOrvikSession);
    }
    // No command leaves while offline.
    QTest::qWait(50);
    QCOMPARE(m_server->commands().size(), 0);
}

void tst_LoginManager::offlineLoginWithoutStoreSaysWhy()
{
    // applicationComplete() is not called in this test, and the login must report the absent user
    // store instead of waiting for it.
    RequestManager::IS_ONLINE = false;
    m_app->setLoading();
    requestLogin("demo", "demo");
    QCOMPARE(visibleMessages(), QStringList{"Erreur... | " + LoginManager::NO_OFFLINE_STORE_TEXT});
    QVERIFY(!m_app->isLoading());
    QCOMPARE(m_finished, 0);
}

void tst_LoginManager::keepAliveTicksOnlyWhileOnline()
{
    QVERIFY(!m_login->isKeepAliveRunning());
    requestLogin("demo", "demo");
    const QString session = FormatterFactory::getInstance()->user()->id();
    m_server->clearRequests();
    m_login->setKeepAliveInterval(40);
    // The login has already started the timer; starting it again applies the shorter interval.
    m_login->startKeepAliveTimer();
    QVERIFY(m_server->waitForRequests(2));
    for (const FakeRequest& tick : m_server->commands()) {
        QCOMPARE(tick.value("ACTION"), QStringLiteral("Plugin!NAME=MobileOstrel.action"));
        QCOMPARE(tick.value("PLUGIN_ACTION"), QStringLiteral("KeepSessionAlive"));
        QCOMPARE(tick.value("USER"), "demo!" + session);
    }
    // The ticks never show the busy state.
    QVERIFY(!m_app->isLoading());

    RequestManager::IS_ONLINE = false;
    // Lets a tick already under way finish, so that it cannot arrive after the count has been
    // cleared.
    waitIdle();
    m_server->clearRequests();
    // Long enough for about three ticks of 40, none of which may reach the server.
    QTest::qWait(150);
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(m_login->isKeepAliveRunning());
    RequestManager::IS_ONLINE = true;
    // Ticks come back without a new start, because the timer keeps running offline and just sends
    // nothing.
    QVERIFY(m_server->waitForRequests(1));
    m_login->stoptKeepAliveTimer();
    QVERIFY(!m_login->isKeepAliveRunning());
}

// Typed is the password of the first login, and reconnection is the one remembered from the login
// screen. In the second row "old" is refused, so the re-login can succeed only with the
// reconnection password.
void tst_LoginManager::expiredSessionLogsInAgain_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reconnection");
    QTest::addColumn<QString>("sentName");
    QTest::newRow("anonymous account") << "anonyme" << "anonyme" << QString() << "anonyme";
    QTest::newRow("password of the login screen") << "demo" << "old" << "demo" << "demo";
    QTest::newRow("password typed for the session") << "demo" << "demo" << QString() << "demo";
}

void tst_LoginManager::expiredSessionLogsInAgain()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, reconnection);
    QFETCH(QString, sentName);
    requestLogin(name, typed);
    // "old" is refused: the session user stays, without a session.
    m_login->reconnectionPassword = reconnection;
    // 0 in the row whose first login was refused, 1 in the others.
    const int before = m_finished;
    m_server->clearRequests();
    m_server->failCommand("GetServices", FakeFault::error(66), 1);
    RequestManager::getInstance()->sendRequest(FormatterFactory::getInstance()->createGetServices());
    QTRY_COMPARE(m_finished, before + 1);
    waitIdle();
    // The refused command goes again in the new session.
    QTRY_COMPARE(commandWords(), (QStringList{"GetServices", "ConnectXML", "GetServices"}));
    const auto items = FakeCommandAnswers::actionItems(m_server->commands(QStringLiteral("ConnectXML")).last());
    QCOMPARE(items.value("USERNAME"), sentName);
    QCOMPARE(FormatterFactory::getInstance()->user()->name(), sentName);
    QVERIFY(m_login->hasOrvikSession);
}

void tst_LoginManager::twoExpiredAnswersOpenOneSession()
{
    requestLogin("demo", "demo");
    QCOMPARE(m_finished, 1);
    m_server->clearRequests();
    // Both commands are refused, the second while the first refusal is already calling for a new
    // login. They must share one re-login and then both be sent again.
    m_server->failCommand("GetServices", FakeFault::error(66), 2);
    RequestManager* queue = RequestManager::getInstance();
    queue->sendRequest(FormatterFactory::getInstance()->createGetServices());
    queue->sendRequest(FormatterFactory::getInstance()->createGetServices());
    QTRY_COMPARE(commandWords(),
                 (QStringList{"GetServices", "GetServices", "ConnectXML", "GetServices", "GetServices"}));
    waitIdle();
    QCOMPARE(m_server->commands("ConnectXML").size(), 1);
    QCOMPARE(m_finished, 2);
    // One post-login sequence for the first login, one for the re-login.
    QCOMPARE(m_views, (QStringList{MobileConstants::MAP_VIEW + ":init", MobileConstants::MAP_VIEW + ":init"}));
}

void tst_LoginManager::lateLoginAnswerSendsNothingWithoutSessionNorTheFailedPassword()
{
    requestLogin("demo", "demo");
    const QString session = FormatterFactory::getInstance()->user()->id();
    QVERIFY(!session.isEmpty());

    // A login from the login screen whose answer comes after the login wait.
    m_server->failCommand("ConnectXML", FakeFault::delay(1500), 1);
    m_login->reconnectionPassword = QStringLiteral("neuf");
    LoginUserEvent late(LoginUserEvent::LOGIN_USER, "demo", "neuf");
    m_login->dispatchEvent(late);
    QTRY_COMPARE(visibleMessages(), QStringList{"Erreur de connexion... | Pas de réponse du serveur"});
    QVERIFY(!m_login->isAwaitingAnswer());

    // Cleared here so that the login commands counted at the end are those sent after the failure.
    m_server->clearRequests();
    m_login->setKeepAliveInterval(40);
    m_login->startKeepAliveTimer();
    QVERIFY(m_server->waitForRequests(2));
    // The session then expires: the re-login follows.
    m_server->failCommand("Plugin", FakeFault::error(66), 1);
    QTRY_COMPARE(m_finished, 2);
    m_login->stoptKeepAliveTimer();
    waitIdle();

    // The server gives this account the same session id each time.
    for (const FakeRequest& r : m_server->commands("Plugin"))
        QCOMPARE(r.value("USER"), "demo!" + session);
    const QList<FakeRequest> logins = m_server->commands("ConnectXML");
    // One re-login in all, since the late login was sent before the list was cleared.
    QCOMPARE(logins.size(), 1);
    QCOMPARE(FakeCommandAnswers::actionItems(logins.first()).value("PASSWORD"), User::md5Hex("demo"));
}

// A password whose re-login has just failed must not be retried on its own at the next expiry, or
// the manager could repeat a failing login without end.
void tst_LoginManager::expiryAfterAFailedReloginAsksTheUser()
{
    requestLogin("demo", "demo");
    // The re-login after an expiry gets its answer too late.
    m_server->failCommand("GetServices", FakeFault::error(66), 1);
    m_server->failCommand("ConnectXML", FakeFault::delay(1500), 1);
    RequestManager::getInstance()->sendRequest(FormatterFactory::getInstance()->createGetServices());
    QTRY_COMPARE(visibleMessages(), QStringList{"Erreur de connexion... | Pas de réponse du serveur"});
    // The first login and the failed re-login.
    QCOMPARE(m_server->commands("ConnectXML").size(), 2);

    // The next expiry does not send the same password again: the user is asked.
    m_server->clearRequests();
    m_server->failCommand("Plugin", FakeFault::error(66), 1);
    m_login->setKeepAliveInterval(40);
    m_login->startKeepAliveTimer();
    // The tick's refusal leads to the login screen, and the timer stops because there is no
    // session left to keep alive.
    QTRY_VERIFY(m_views.contains(MobileConstants::LOGIN_VIEW));
    QVERIFY(!m_login->isKeepAliveRunning());
    waitIdle();
    QVERIFY(m_server->commands("ConnectXML").isEmpty());
    QCOMPARE(m_finished, 1);
}

void tst_LoginManager::answerToAGivenUpLoginIsIgnored()
{
    requestLogin("demo", "demo");
    const QString session = FormatterFactory::getInstance()->user()->id();
    // The login waits behind a slow command longer than the login wait.
    m_server->failCommand("ReloadAuthentication", FakeFault::delay(900), 1);
    RequestManager::getInstance()->sendRequest(FormatterFactory::getInstance()->createReloadAuthenticationCommand());
    LoginUserEvent other(LoginUserEvent::LOGIN_USER, "anonyme", "anonyme");
    m_login->dispatchEvent(other);
    QTRY_COMPARE(visibleMessages(), QStringList{"Erreur de connexion... | Pas de réponse du serveur"});
    QCOMPARE(FormatterFactory::getInstance()->user()->name(), QStringLiteral("demo"));
    // Sent and answered afterwards: the user was told it failed, the session stays.
    QTRY_COMPARE(m_server->commands("ConnectXML").size(), 2);
    waitIdle();
    QCOMPARE(m_finished, 1);
    QCOMPARE(FormatterFactory::getInstance()->user()->name(), QStringLiteral("demo"));
    QCOMPARE(FormatterFactory::getInstance()->user()->id(), session);
    QCOMPARE(m_app->applicationManager->user(), FormatterFactory::getInstance()->user());
}

// Plays the user's choice of an application and waits until the start-up chain reaches the login
// screen. It uses the stored address and not the server object, so it also works after the server
// is gone.
void tst_LoginManager::chooseSampleApplication()
{
    m_app->applicationComplete();
    QTRY_VERIFY(m_app->userPersistor() && m_app->userPersistor()->keysLoaded());
    ApplicationModel model;
    model.setUrl(m_applicationUrl);
    model.setName(QStringLiteral("Démo"));
    ActionEvent connect(ActionEvent::EXECUTE_ACTION, MobileConstants::CONNECT_TO_WEB, QVariant::fromValue(model));
    m_app->navigator()->dispatchEvent(connect);
    // Callers clear m_views or start with it empty, so an earlier visit to the login screen cannot
    // end this wait too soon.
    QTRY_VERIFY_WITH_TIMEOUT(m_views.contains(MobileConstants::LOGIN_VIEW), 5000);
}

void tst_LoginManager::sampleAccountLogsInOnlineThenOffline()
{
    chooseSampleApplication();
    QVERIFY(RequestManager::IS_ONLINE);
    storeOnline("demo", "demo");
    QCOMPARE(m_views.last(), MobileConstants::MAP_VIEW + ":init");
    // Time for the configuration and theme to reach the file store.
    QTest::qWait(200);

    // A new run without the server.
    m_app.reset();
    m_server.reset();
    RequestManager::resetInstance();
    // Connections, statements and store managers are dropped so that the second run has to read
    // the database afresh instead of living on objects from the first.
    ConnectionPool::getInstance()->reset();
    StatementPool::getInstance()->reset();
    PersistorManager::reset();
    PersistorBase::resetSharedValues();
    // Set again after the shared values were reset: the stored user is found under this prefix.
    PersistorBase::PREFIX_APPNAME = APPLICATION;
    ServerConfig::resetRunState();
    m_finished = 0;
    m_views.clear();
    // The server no longer exists, so the served branch, which asks it for addresses, must be
    // skipped.
    startApp(false);
    chooseSampleApplication();
    // The test does not set this itself: the start-up chain has to find out that the server cannot
    // be reached.
    QVERIFY(!RequestManager::IS_ONLINE);
    requestLogin("demo", "demo");
    QTRY_COMPARE(m_finished, 1);
    QVERIFY(!m_login->hasOrvikSession);
    QCOMPARE(FormatterFactory::getInstance()->user()->name(), QStringLiteral("demo"));
    QCOMPARE(m_views.last(), MobileConstants::MAP_VIEW + ":init");
    QVERIFY(visibleMessages().isEmpty());
}

void tst_LoginManager::networkReturnOpensTheSessionOfAnOfflineLogin()
{
    // The application manager follows the network once the start-up chain
    // has reached the login choice.
    chooseSampleApplication();
    storeOnline("demo", "demo");

    RequestManager::IS_ONLINE = false;
    requestLogin("demo", "demo");
    // The online login was the first and this offline one the second; the return of the network
    // must add the third.
    QTRY_COMPARE(m_finished, 2);
    QVERIFY(!m_login->hasOrvikSession);

    m_server->clearRequests();
    // The flag is set before the broadcast, because the login that follows it has to go to the
    // server.
    RequestManager::IS_ONLINE = true;
    SyncManagerEvent back(SyncManagerEvent::ON_NETWORK_CHANGE, true);
    EventBroker::broadcast(back);
    waitIdle();
    QTRY_COMPARE(m_finished, 3);
    QVERIFY(m_login->hasOrvikSession);
    // One command proves that the manager logged in by itself, with the password kept from the
    // offline login.
    QCOMPARE(commandWords(), QStringList{"ConnectXML"});
    // With a server session, a later return of the network logs in no more.
    SyncManagerEvent again(SyncManagerEvent::ON_NETWORK_CHANGE, true);
    EventBroker::broadcast(again);
    waitIdle();
    QCOMPARE(m_finished, 3);
}

void tst_LoginManager::forcedLoginOpensTheLoginScreen()
{
    AnonymousAccountConfig* anonymous = m_app->applicationTheme->anonymousAccount();
    // Set to the opposite of what is expected, so the check further down shows that the call
    // changed it.
    anonymous->showLoginWindow = false;
    m_login->getActualLogin(false);
    QCOMPARE(m_views, QStringList{MobileConstants::LOGIN_VIEW});
    QVERIFY(!anonymous->enabled);
    QVERIFY(anonymous->showLoginWindow);
    // The argument decides whether the anonymous account is offered; the login screen opens in
    // both cases, giving two views.
    m_login->getActualLogin(true);
    QVERIFY(anonymous->enabled);
    QCOMPARE(m_views.size(), 2);
    // The screen that binds itself gets both managers.
    QCOMPARE(m_view.manager, m_login);
    QCOMPARE(m_view.applicationManager, m_app->applicationManager);
}

void tst_LoginManager::launchUriGivesTheSingleSignOnIdentityAndPort()
{
    // The URI has no user id, so that field must stay null. The groups alone are enough to choose
    // SSOConnect for the login that follows.
    m_app->invoke({"orvik://open?appUrl=" + m_server->url("/demo/").toString()
                   + "&ssoUserName=bob&ssoUserGroups=terrain&appPort=8200"});
    QCOMPARE(m_login->ssoUserName, QStringLiteral("bob"));
    QVERIFY(m_login->ssoUserId.isNull());
    QCOMPARE(m_login->ssoUserGroups, QStringLiteral("terrain"));
    QCOMPARE(LoginManagerBase::APP_PORT, QStringLiteral("8200"));
    ActionEvent sso(ActionEvent::EXECUTE_ACTION, MobileConstants::CONNECT_SSO);
    m_app->navigator()->dispatchEvent(sso);
    waitIdle();
    QCOMPARE(commandWords(), QStringList{"SSOConnect"});
    // The port from the URI travels with the login command and replaces the configured 8100.
    QCOMPARE(m_server->commands().first().value("PORT"), QStringLiteral("8200"));
    QCOMPARE(m_finished, 1);

    // A launch URI arriving later replaces the identity.
    m_app->invoke({"orvik://open?appUrl=" + m_server->url("/demo/").toString() + "&ssoUserName=eve"});
    QCOMPARE(m_login->ssoUserName, QStringLiteral("eve"));
    // The second URI names no groups, and the old ones must go: keeping "terrain" would give eve
    // the groups of bob.
    QVERIFY(m_login->ssoUserGroups.isNull());
}

void tst_LoginManager::firstLoginFinishedOpensTheMap()
{
    requestLogin("demo", "demo");
    QCOMPARE(m_views, QStringList{MobileConstants::MAP_VIEW + ":init"});
    // Opening the map is a navigation event, so no action may be recorded with it.
    QVERIFY(m_actions.isEmpty());
}

void tst_LoginManager::floatingLoginWindowStaysCentredUntilRemoved()
{
    TestLoginView floating;
    // The window becomes the parent of a widget held on the stack. It is destroyed with this
    // function, before cleanup() deletes the window.
    floating.widget.setParent(m_window.get());
    floating.widget.resize(200, 100);
    floating.widget.hide();
    m_login->setLoginView(&floating);
    m_login->displayLoginWindow(true);
    QVERIFY(floating.widget.isVisible());
    // Centred in 400 by 700: (400 - 200) / 2 = 100 and (700 - 100) / 2 = 300.
    QCOMPARE(floating.widget.pos(), QPoint(100, 300));
    m_window->resize(600, 500);
    // In 600 by 500 the centre gives (600 - 200) / 2 = 200 and (500 - 100) / 2 = 200. The position
    // is polled because it follows the resize through events.
    QTRY_COMPARE(floating.widget.pos(), QPoint(200, 200));
    m_login->removeLoginWindow();
    QVERIFY(!floating.widget.isVisible());
    QCOMPARE(loggedCount(LoginManagerBase::REMOVE_WINDOW_LOG), 1);
    m_window->resize(400, 700);
    QTest::qWait(20);
    // Back at 400 by 700, a window still being followed would have moved to (100, 300).
    QCOMPARE(floating.widget.pos(), QPoint(200, 200));
    // The manager must let go of the local view before it is destroyed at the end of this
    // function.
    m_login->setLoginView(&m_view);
}

QTEST_MAIN(tst_LoginManager)
#include "tst_LoginManager.moc"
