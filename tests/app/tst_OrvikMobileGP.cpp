/*
 * Drives an OrvikMobileGP shell, hosted in a bare widget, through launch URIs, actions, view
 * changes, queue locks and uncaught errors. Each test gets a new, initialized application from
 * init(), sends it events through its navigator or the RequestManager singleton, and then reads
 * the outcome from the busy flag and the DebugLogger cache. The storage root, logger, request
 * manager and poll interval are process-wide, so init() and cleanup() reset them around each test.
 * Data-driven tests take their rows from the slot of the same name ending in _data.
 */
#include "app/shell/ActionEvent.h"
#include "app/shell/ApplicationManager.h"
#include "app/shell/LaunchUri.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/shell/SyncManagerBase.h"
#include "app/shell/UrlMonitor.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"
#include "storage/stores/StorageEnvironment.h"

#include "FakeServer.h"

#include <algorithm>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <stdexcept>
#include <system_error>

class tst_OrvikMobileGP : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void launchUriIsTakenOnlyWithAnAcceptedAppUrl_data();
    void launchUriIsTakenOnlyWithAnAcceptedAppUrl();
    void launchUriGivenBeforeInitializeReachesTheHandler();
    void everyActionEntersTheBusyStateAndUnknownOnesLeaveIt();
    void actionsAnnounceThemselvesBeforeTheirManager_data();
    void actionsAnnounceThemselvesBeforeTheirManager();
    void unknownOrUnroutedViewLogsAndKeepsTheBusyState();
    void requestQueueLockAndReleaseDriveTheBusyState();
    void connectToWebWatchesTheApplicationBeforeItsConfiguration();
    void connectToWebRefusesNonHttpUrls();
    void uncaughtErrorsBecomeAToast();
    void actionOfAHigherLibraryRunsItsHandlerInTheBusyState();

private:
    // Needs at least one cached line, since back() on an empty container is undefined. It gives
    // the newest line only, so a test must read it before anything else logs.
    QString lastLog() const { return DebugLogger::cacheLog().back().message(); }
    // The event lives on the stack and the handlers run inside dispatchEvent(), which is why
    // callers can check the busy flag and the log on the very next line without spinning the event
    // loop.
    void dispatchAction(const QString& id, const QVariant& data = {})
    {
        ActionEvent e(ActionEvent::EXECUTE_ACTION, id, data);
        m_app->navigator()->dispatchEvent(e);
    }

    // One directory serves the entire run. init() points the storage root at the same path each
    // time, and Qt deletes the directory when the test object is destroyed.
    QTemporaryDir m_dir;
    // Declared before m_app because the application is built on this window: members are destroyed
    // in reverse order, so the application goes first, as it does in cleanup().
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<OrvikMobileGP> m_app;
};

void tst_OrvikMobileGP::init()
{
    // The root and the request singleton are renewed before the application is built. It listens
    // to the RequestManager instance of that moment, so a reset afterwards would leave it deaf to
    // the events the tests send to the new instance.
    StorageEnvironment::setDocumentsRoot(m_dir.path());
    DebugLogger::reset();
    RequestManager::resetInstance();
    UrlMonitor::setPollInterval(50);
    m_window = std::make_unique<QWidget>();
    m_window->resize(360, 640);
    m_app = std::make_unique<OrvikMobileGP>(m_window.get());
    m_app->initialize();
}

void tst_OrvikMobileGP::cleanup()
{
    // Tears down in the reverse order of init(): the application goes before the window it was
    // given and before the RequestManager it listens to.
    m_app.reset();
    m_window.reset();
    RequestManager::resetInstance();
    UrlMonitor::resetIntervals();
    StorageEnvironment::reset();
}

// The columns after "taken" are read for accepted rows only, so refused rows fill them with null
// strings.
void tst_OrvikMobileGP::launchUriIsTakenOnlyWithAnAcceptedAppUrl_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ssoUser");
    QTest::addColumn<QString>("ssoId");
    QTest::addColumn<QString>("port");
    QTest::newRow("sso without appUrl") << "orvik://open?ssoUserName=bob" << false << QString() << QString()
                                        << QString() << QString() << QString();
    QTest::newRow("appUrl only") << "orvik://open?appUrl=http%3A%2F%2Fh%2Fapp" << true << "http://h/app"
                                 << "http://h/app" << QString() << QString() << QString();
    QTest::newRow("sso without id") << "orvik://open?appUrl=https://h/a&appName=Carte&ssoUserName=bob&appPort=8080"
                                    << true << "https://h/a" << "Carte" << "bob" << QString() << "8080";
    // A repeated key does not overwrite the first value. Both are joined with a comma, so x and y
    // arrive as "x,y".
    QTest::newRow("key twice") << "orvik://open?appUrl=http://h/a&appName=x&appName=y" << true << "http://h/a"
                               << "x,y" << QString() << QString() << QString();
    // From here on an appUrl is present but refused for its scheme, so no application model is
    // created at all.
    QTest::newRow("file url") << "orvik://open?appUrl=file:///etc/passwd" << false << QString() << QString()
                              << QString() << QString() << QString();
    QTest::newRow("javascript url") << "orvik://open?appUrl=javascript:alert(1)" << false << QString()
                                    << QString() << QString() << QString() << QString();
}

void tst_OrvikMobileGP::launchUriIsTakenOnlyWithAnAcceptedAppUrl()
{
    QFETCH(QString, uri);
    QFETCH(bool, taken);
    m_app->invoke({uri});
    QCOMPARE(m_app->getInitialApplicationModel().has_value(), taken);
    if (!taken)
        return;
    QFETCH(QString, url);
    QFETCH(QString, name);
    QFETCH(QString, ssoUser);
    QFETCH(QString, ssoId);
    QFETCH(QString, port);
    // An application that comes from a URI has the id -1.
    QCOMPARE(m_app->getInitialApplicationModel()->id(), -1);
    QCOMPARE(m_app->getInitialApplicationModel()->url(), url);
    QCOMPARE(m_app->getInitialApplicationModel()->name(), name);
    QCOMPARE(m_app->launchUri()->ssoUserName, ssoUser);
    // Compares nullness because QString's == treats null and empty as equal. Each accepted row
    // leaves out the id, so this checks that a missing parameter stays null instead of turning
    // into an empty string.
    QCOMPARE(m_app->launchUri()->ssoUserId.isNull(), ssoId.isNull());
    QCOMPARE(m_app->launchUri()->appPort, port);
}

void tst_OrvikMobileGP::launchUriGivenBeforeInitializeReachesTheHandler()
{
    // Needs an application of its own, since init() has already initialized m_app. The URI is held
    // until initialize(), so there is no model before that call.
    OrvikMobileGP app;
    app.invoke({"orvik://open?appUrl=http://h/a"});
    QVERIFY(!app.getInitialApplicationModel());
    app.initialize();
    QCOMPARE(app.getInitialApplicationModel()->url(), QStringLiteral("http://h/a"));
    // A later URI without appUrl changes nothing.
    app.invoke({"orvik://open?ssoUserName=bob"});
    QCOMPARE(app.getInitialApplicationModel()->url(), QStringLiteral("http://h/a"));
}

void tst_OrvikMobileGP::everyActionEntersTheBusyStateAndUnknownOnesLeaveIt()
{
    QList<bool> shown;
    m_app->setBusyDisplay([&](bool busy) { shown << busy; });
    // The display callback records each change: true when the action comes in, false once it is
    // found to be unknown. The list is parenthesised in QCOMPARE because the macro would otherwise
    // split it at its comma.
    dispatchAction("NO_SUCH_ACTION");
    QCOMPARE(shown, (QList<bool>{true, false}));
    QVERIFY(!m_app->isLoading());
    QCOMPARE(lastLog(), QStringLiteral("Impossible de trouver l'action NO_SUCH_ACTION"));
    QCOMPARE(DebugLogger::cacheLog().back().type(), DebugMessage::ERROR);

    shown.clear();
    // A string is sent where a SearchResultModel is expected. The failed conversion must still end
    // the busy state, or the screen would stay blocked.
    dispatchAction(MobileConstants::GET_INFO_SHEET, QStringLiteral("pas un résultat"));
    QCOMPARE(shown, (QList<bool>{true, false}));
    QCOMPARE(lastLog(), QStringLiteral("Impossible de réaliser la conversion de type en SearchResultModel pour "
                                       "pas un résultat"));

    bool exited = false;
    // The handler receives the exit request, so the test can observe it and carry on.
    m_app->setExitHandler([&] { exited = true; });
    dispatchAction(MobileConstants::RESET_APP);
    QVERIFY(exited);
    QCOMPARE(lastLog(), QStringLiteral("Reset de l'application..."));
}

void tst_OrvikMobileGP::actionsAnnounceThemselvesBeforeTheirManager_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("line");
    QTest::newRow("anonymous") << MobileConstants::GET_ANONYMOUS_USER
                               << "Récupération d'un utilisateur anonymous (theme)";
    QTest::newRow("sso") << MobileConstants::CONNECT_SSO << "Récupération d'un utilisateur par SSO";
    QTest::newRow("first extent") << MobileConstants::GET_FIRST_EXTENT << "Récupération de l'emprise initiale...";
    QTest::newRow("services") << MobileConstants::LOAD_SERVICES << "Chargement des services";
    QTest::newRow("prox search") << MobileConstants::LAUNCH_STARTUP_PROX_SEARCH
                                 << "Chargement des recherches à proximité au démarrage";
    QTest::newRow("geocoding") << MobileConstants::VALID_CURRENT_GEOCODING << "Validation du géocodage courant";
}

void tst_OrvikMobileGP::actionsAnnounceThemselvesBeforeTheirManager()
{
    QFETCH(QString, action);
    QFETCH(QString, line);
    dispatchAction(action);
    // Searches the entire cache instead of using lastLog(), because further lines, such as the one
    // about a missing manager, may follow the announcement.
    const auto& log = DebugLogger::cacheLog();
    const auto announced = std::find_if(log.begin(), log.end(), [&line](const DebugMessage& m) {
        return m.message() == line;
    });
    QVERIFY(announced != log.end());
    QCOMPARE(announced->type(), DebugMessage::INFO);
    QCOMPARE(announced->methodName(), QStringLiteral("onExecuteAction"));
    // Without a manager, or with nothing to log in with: the screen is not left busy.
    QVERIFY(!m_app->isLoading());
}

void tst_OrvikMobileGP::unknownOrUnroutedViewLogsAndKeepsTheBusyState()
{
    QStringList opened;
    m_app->setViewRoute(MobileConstants::LOGIN_VIEW,
                        [&](const NavigationEvent& e) { opened << e.viewId() + ':' + e.data().toString(); });
    // A route is given for SERVICES_VIEW too, yet the view is still logged as unknown and this
    // callback does not run: "opened" ends up holding the login entry alone.
    m_app->setViewRoute(MobileConstants::SERVICES_VIEW, [&](const NavigationEvent& e) { opened << e.viewId(); });
    // Set by hand so that the final check can show that neither the two failed navigations nor the
    // successful one clears it.
    m_app->setLoading();
    for (const QString& id : {MobileConstants::SERVICES_VIEW, QStringLiteral("NOWHERE")}) {
        NavigationEvent e(NavigationEvent::GO_TO_VIEW, id);
        m_app->navigator()->dispatchEvent(e);
        QCOMPARE(lastLog(), OrvikMobileGP::UNKNOWN_VIEW_LOG + id);
        QCOMPARE(DebugLogger::cacheLog().back().methodName(), QStringLiteral("onGoToView"));
    }
    NavigationEvent login(NavigationEvent::GO_TO_VIEW, MobileConstants::LOGIN_VIEW, QStringLiteral("d"));
    m_app->navigator()->dispatchEvent(login);
    QCOMPARE(opened, QStringList{"LOGIN_VIEW:d"});
    QVERIFY(m_app->isLoading());
}

void tst_OrvikMobileGP::requestQueueLockAndReleaseDriveTheBusyState()
{
    Event lock(RequestManager::LOCK_APPLICATION);
    RequestManager::getInstance()->dispatchEvent(lock);
    QVERIFY(m_app->isLoading());
    Event release(RequestManager::RELEASE_APPLICATION);
    RequestManager::getInstance()->dispatchEvent(release);
    QVERIFY(!m_app->isLoading());
    // A flag, not a count.
    RequestManager::getInstance()->dispatchEvent(lock);
    RequestManager::getInstance()->dispatchEvent(lock);
    RequestManager::getInstance()->dispatchEvent(release);
    QVERIFY(!m_app->isLoading());
}

void tst_OrvikMobileGP::connectToWebWatchesTheApplicationBeforeItsConfiguration()
{
    FakeServer server;
    QVERIFY(server.listen());
    ApplicationModel model;
    model.setUrl(server.applicationUrl().toString());
    model.setName("Démo");
    QStringList order;
    m_app->applicationManager->addEventListener(ApplicationManagerBase::BASE_URL_SET,
                                                [&](Event&) { order << "baseUrlSet"; });
    // No server reply can be handled before the event loop runs, so the checks down to the
    // QTRY_VERIFY see the state between the request and its first answer.
    dispatchAction(MobileConstants::CONNECT_TO_WEB, QVariant::fromValue(model));
    QVERIFY(m_app->isLoading());
    QCOMPARE(DebugLogger::cacheLog().back().message(),
             ApplicationManagerBase::DB_PREFIX_LOG + ApplicationManagerBase::databasePrefix(model.url()));
    // The monitor holds "baseUrlSet" until it knows the network.
    QVERIFY(order.isEmpty());
    // Spins the event loop until the answers have come in. The monitored address is the base of
    // the application's URL plus xml/config.xml.
    QTRY_VERIFY(m_app->syncManager->isInitialized());
    QVERIFY(RequestManager::IS_ONLINE);
    QCOMPARE(m_app->syncManager->urlMonitor()->url().toString(),
             ApplicationManagerBase::baseUrlOf(model.url()) + "xml/config.xml");
}

void tst_OrvikMobileGP::connectToWebRefusesNonHttpUrls()
{
    ApplicationModel model;
    model.setUrl("ftp://h/app");
    // The scheme is checked before anything is set up: the busy state ends, and neither an
    // application model nor a URL monitor exists afterwards.
    dispatchAction(MobileConstants::CONNECT_TO_WEB, QVariant::fromValue(model));
    QVERIFY(!m_app->isLoading());
    QVERIFY(!m_app->applicationManager->applicationModel());
    QVERIFY(!m_app->syncManager->urlMonitor());
}

void tst_OrvikMobileGP::uncaughtErrorsBecomeAToast()
{
    QCOMPARE(OrvikMobileGP::uncaughtErrorText(std::make_exception_ptr(std::runtime_error("boum"))),
             QStringLiteral("Une erreur s'est produite de type std::runtime_error(0) : boum"));
    // A thrown int has no type name or message to show, so the text shrinks to the general
    // sentence with code 0.
    QCOMPARE(OrvikMobileGP::uncaughtErrorText(std::make_exception_ptr(42)),
             QStringLiteral("Une erreur s'est produite (0)"));
    m_app->applicationComplete();
    m_app->onUncaughtError(std::make_exception_ptr(std::logic_error("x")));
    QVERIFY(VyAlert::lightPopUp());
    QVERIFY(VyAlert::lightPopUp()->alertText().startsWith(OrvikMobileGP::ERROR_TYPE_TEXT));
}

// With Qt Widgets this macro creates a QApplication, which the QWidget made in init() requires.
QTEST_MAIN(tst_OrvikMobileGP)
void tst_OrvikMobileGP::actionOfAHigherLibraryRunsItsHandlerInTheBusyState()
{
    int runs = 0;
    bool busyWhileRunning = false;
    m_app->setActionHandler(MobileConstants::GET_FIRST_EXTENT, [&](ActionEvent& event) {
        ++runs;
        busyWhileRunning = m_app->isLoading();
        // On failure QCOMPARE returns from the lambda only. The failure is recorded, but the test
        // body goes on after dispatchAction().
        QCOMPARE(event.actionId(), MobileConstants::GET_FIRST_EXTENT);
    });
    dispatchAction(MobileConstants::GET_FIRST_EXTENT);
    QCOMPARE(runs, 1);
    QVERIFY(busyWhileRunning);
    // The handler ends the busy state itself when its work is done.
    QVERIFY(m_app->isLoading());
    QVERIFY(!lastLog().startsWith(OrvikMobileGP::MISSING_MANAGER_LOG));

    // An empty function removes the handler. The same action then falls back to the
    // missing-manager line, and the run count stays at 1.
    m_app->setActionHandler(MobileConstants::GET_FIRST_EXTENT, {});
    dispatchAction(MobileConstants::GET_FIRST_EXTENT);
    QCOMPARE(runs, 1);
    QCOMPARE(lastLog(), OrvikMobileGP::MISSING_MANAGER_LOG + MobileConstants::GET_FIRST_EXTENT);
}

#include "tst_OrvikMobileGP.moc"
