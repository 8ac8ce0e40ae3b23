#include "app/shell/ActionEvent.h"
#include "app/shell/ApplicationManager.h"
#include "app/config/ApplicationTheme.h"
#include "app/config/MainConfig.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/shell/SyncManagerBase.h"
#include "app/shell/UrlMonitor.h"
#include "app/shell/ViewNavigator.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "storage/stores/ApplicationPersistor.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/UserPersistor.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"
#include "storage/sql/PersistorManager.h"
#include "storage/sql/StatementPool.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/stores/StorageEnvironment.h"

#include "FakeServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>

// From the choice of an application to the login choice, against the fake
// server: the events in the order of the start-up chain.
class tst_StartupChain : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void chainRunsToTheLoginChoiceInOrder();
    void loginChoiceFollowsLaunchUriAndTheme_data();
    void loginChoiceFollowsLaunchUriAndTheme();
    void portGetItIsAskedFromTheServer();
    void unreadableConfigurationReportsOnceAndStops_data();
    void unreadableConfigurationReportsOnceAndStops();
    void offlineStartReadsBothFilesFromTheFileStore();

private:
    void start(const QString& launchUri = {});
    // What a new process starts without: open databases and their statements.
    static void resetStorage();
    void choose();
    QStringList visibleErrors() const;
    QList<ApplicationModel> storedApplications();
    // Until the application's stores have committed every write they were asked for.
    void waitForStores();

    // Holds the documents root that init() hands to StorageEnvironment, so it has to outlive the
    // application and the open databases.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<QWidget> m_window;
    // Built on the raw window pointer, so it goes before m_window, both in cleanup() and by the
    // order of declaration.
    std::unique_ptr<OrvikMobileGP> m_app;
    // Names in the order they were heard. Tests clear it between two runs, so that each comparison
    // covers one run.
    QStringList m_events;
    // The address choose() puts in the model. init() points it at the fake server; a test that
    // wants a bad address overwrites it before choosing.
    QString m_url;
};

// Gives each test an empty documents folder and a new server. The settings made through static
// calls outlive a test, which is why cleanup() has a matching reset for the intervals, the request
// manager, the server configuration and the storage environment.
void tst_StartupChain::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    StorageEnvironment::setDocumentsRoot(m_dir->path());
    StorageEnvironment::setStoragePermissionGranted(true);
    DebugLogger::reset();
    RequestManager::resetInstance();
    ServerConfig::resetRunState();
    UrlMonitor::setPollInterval(50);
    QueuedPersistor::setIntervals(20, 20, 20);
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_url = m_server->applicationUrl().toString();
    m_events.clear();
}

void tst_StartupChain::cleanup()
{
    // The log is printed for a failed test, while it still belongs to that test: the next init()
    // empties it.
    if (QTest::currentTestFailed()) {
       
        for (auto& m : DebugLogger::cacheLog())
            qInfo() << m.message();
    }
    // The application goes first, since it uses the window, the server and the databases. The
    // databases are closed before m_dir deletes the folder they live in.
    m_app.reset();
    m_window.reset();
    m_server.reset();
    RequestManager::resetInstance();
    UrlMonitor::resetIntervals();
    QueuedPersistor::resetIntervals();
    ServerConfig::resetRunState();
    resetStorage();
    m_dir.reset();
    StorageEnvironment::reset();
}

// Used by cleanup() and, in the middle of a test, by the offline start. Both destroy the
// application first, so no store is still at work on the connections dropped here.
void tst_StartupChain::resetStorage()
{
    ConnectionPool::getInstance()->reset();
    StatementPool::getInstance()->reset();
    PersistorManager::reset();
    PersistorBase::resetSharedValues();
}

// Brings the application up to the point where a choice can be made. The launch URI is passed
// between initialize() and applicationComplete(). Listeners are attached last, so what is
// dispatched before that point is not in m_events.
void tst_StartupChain::start(const QString& launchUri)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 760);
    m_app = std::make_unique<OrvikMobileGP>(m_window.get());
    m_app->initialize();
    if (!launchUri.isEmpty())
        m_app->invoke({launchUri});
    m_app->applicationComplete();
    m_window->show();
    // The user persistor is not expected to exist as soon as applicationComplete() returns, hence
    // the wait. A time-out leaves start() here, before a listener is attached.
    QTRY_VERIFY(m_app->userPersistor());

    ApplicationManager* manager = m_app->applicationManager;
    // The type is captured by copy: the listener outlives both the loop variable and the temporary
    // list it came from.
    auto record = [this](EventDispatcher* d, const QString& type) {
        d->addEventListener(type, [this, type](Event&) { m_events << type; }, 10);
    };
    // Below the network monitor: heard only when the monitor lets it go on.
    manager->addEventListener(ApplicationManager::BASE_URL_SET, [this](Event&) { m_events << "baseUrlSet"; });
    for (const QString& type : {ApplicationManager::LOADING_FINISHED,
                                QStringLiteral("continueLoad")})
        record(manager, type);
    record(manager->mainConfig(), MainConfig::MAIN_CONFIG_LOADED);
    record(m_app->applicationTheme, ApplicationThemeBase::THEME_LOADED);
    record(m_app->applicationTheme, ApplicationThemeBase::THEME_APPLIED);
    // Actions are recorded by their id and not by the event type, so the list reads
    // "CONNECT_TO_WEB" or "CONNECT_SSO".
    m_app->navigator()->addEventListener(ActionEvent::EXECUTE_ACTION, [this](Event& e) {
        m_events << static_cast<ActionEvent&>(e).actionId();
    }, 10);
    // The suffix makes the busy state part of the comparison: a login view requested while still
    // loading is recorded as "LOGIN_VIEW(busy)" and does not match the plain "LOGIN_VIEW" the
    // tests wait for.
    m_app->navigator()->addEventListener(NavigationEvent::GO_TO_VIEW, [this](Event& e) {
        m_events << static_cast<NavigationEvent&>(e).viewId() + (m_app->isLoading() ? "(busy)" : "");
    }, 10);
}

// Dispatches the connect action on the navigator with the model as its data. Listeners must be in
// place first, so it follows start().
void tst_StartupChain::choose()
{
    ApplicationModel model;
    model.setUrl(m_url);
    model.setName(QStringLiteral("Démo"));
    ActionEvent e(ActionEvent::EXECUTE_ACTION, MobileConstants::CONNECT_TO_WEB, QVariant::fromValue(model));
    m_app->navigator()->dispatchEvent(e);
}

QStringList tst_StartupChain::visibleErrors() const
{
    QStringList texts;
    // Pop-ups that are hidden but not yet deleted are still children of the window, so each one is
    // checked for visibility.
    for (BasicPopUp* popUp : m_window->findChildren<BasicPopUp*>())
        if (popUp->isVisible())
            texts << popUp->alertText();
    return texts;
}

// Turns the callback of getApplications() into a return value by running the event loop until it
// has answered. An answer without a list counts as an empty list.
QList<ApplicationModel> tst_StartupChain::storedApplications()
{
    bool answered = false;
    QList<ApplicationModel> stored;
    m_app->applicationPersistor()->getApplications([&](const std::optional<QList<ApplicationModel>>& list) {
        answered = true;
        stored = list.value_or(QList<ApplicationModel>());
    });
    // QTRY_VERIFY contains a plain return, which does not compile in a function that returns a
    // list. The lambda gives it a void function to return from.
    [&] { QTRY_VERIFY(answered); }();
    return stored;
}

// Call it before checking that something was not saved, or before destroying the application:
// writes are queued, and an early look at the store would miss those still waiting.
void tst_StartupChain::waitForStores()
{
    const QList<QueuedPersistor*> stores{m_app->applicationPersistor(), m_app->filePersistor(), m_app->userPersistor()};
    for (QueuedPersistor* store : stores)
        QVERIFY(store);
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(stores.begin(), stores.end(),
                                          [](QueuedPersistor* store) { return store->hasUnwrittenObjects(); }),
                             10000);
}

void tst_StartupChain::chainRunsToTheLoginChoiceInOrder()
{
    start();
    choose();
    QTRY_VERIFY(m_events.contains(MobileConstants::LOGIN_VIEW));
    // "loadingFinished" and "continueLoad" come twice, once after the configuration and once after
    // the theme. "baseUrlSet" is absent because the network monitor stops it on the first choice
    // of an address.
    QCOMPARE(m_events, (QStringList{"CONNECT_TO_WEB", "mainConfigLoaded", "loadingFinished", "continueLoad",
                                    "themeLoaded", "themeApplied", "loadingFinished", "continueLoad",
                                    "LOGIN_VIEW"}));
    // The busy state ended before the login screen was asked for.
    QVERIFY(!m_app->isLoading());
    QCOMPARE(m_app->viewNavigator()->currentState(), ViewNavigator::BASE_STATE);
    QVERIFY(RequestManager::IS_ONLINE);
    QVERIFY(visibleErrors().isEmpty());
    // The chosen application is kept in the list.
    QList<ApplicationModel> stored;
    // The save is queued, so each try asks the store again. The assignment keeps the last list
    // read for the checks that follow.
    QTRY_COMPARE((stored = storedApplications()).size(), 1);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().url(), m_url);
    QCOMPARE(stored.first().name(), QStringLiteral("Démo"));

    // Picking it again loads the configuration at once, "baseUrlSet" reaching
    // the later listeners this time.
    m_events.clear();
    choose();
    QTRY_VERIFY(m_events.contains(MobileConstants::LOGIN_VIEW));
    // The first three entries are enough to show the difference from the first choice:
    // "baseUrlSet" now stands between the action and the loaded configuration.
    QCOMPARE(m_events.mid(0, 3), (QStringList{"CONNECT_TO_WEB", "baseUrlSet", "mainConfigLoaded"}));
}

void tst_StartupChain::loginChoiceFollowsLaunchUriAndTheme_data()
{
    QTest::addColumn<bool>("sso");
    QTest::addColumn<bool>("loginWindow");
    QTest::addColumn<QString>("expected");
    // The theme is left as the server has it, so the single sign-on name in the launch URI is what
    // leads away from the login view.
    QTest::newRow("sso wins over the login window") << true << true << "CONNECT_SSO";
    QTest::newRow("anonymous account without login window") << false << false << "GET_ANONYMOUS_USER";
}

void tst_StartupChain::loginChoiceFollowsLaunchUriAndTheme()
{
    QFETCH(bool, sso);
    QFETCH(bool, loginWindow);
    QFETCH(QString, expected);
    // The theme must be in place before start(), as the application fetches it during the chain.
    if (!loginWindow)
        m_server->setFile("/demo/xml/theme.xml", "<?xml version=\"1.0\"?><THEME><ANONYMOUS showLoginWindow=\"false\" "
                                                 "defaultUsername=\"anonyme\" defaultPassword=\"anonyme\"/></THEME>");
    // The list screen opens the application of the launch URI by itself.
    start(sso ? "orvik://open?appUrl=" + m_url + "&ssoUserName=bob" : QString());
    if (!sso)
        choose();
    QTRY_VERIFY(m_events.contains(expected));
    // Being last shows that the automatic login was not followed by another recorded step, such as
    // the login view checked next.
    QCOMPARE(m_events.last(), expected);
    QVERIFY(!m_events.contains(MobileConstants::LOGIN_VIEW));
}

// With serverPort set to "GET_IT" the configuration gives no number, and the application has to
// ask the server for it. The answer "8123" must then replace the placeholder in the loaded
// configuration.
void tst_StartupChain::portGetItIsAskedFromTheServer()
{
    QFile sample(FakeServer::sampleRoot() + "/demo/xml/config.xml");
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QByteArray config = sample.readAll();
    config.replace("serverPort=\"8100\"", "serverPort=\"GET_IT\"");
    // QByteArray::replace() changes the array in place, so both substitutions end up in the served
    // file. The server address is known only at run time and is filled in without a trailing
    // slash.
    m_server->setFile("/demo/xml/config.xml", config.replace("@SERVER_URL@", m_server->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8()));
    m_server->setAnswer(QString(""), "8123");
    start();
    choose();
    QTRY_VERIFY(m_events.contains(MobileConstants::LOGIN_VIEW));
    // One request and no more: the port is not asked for again later in the chain.
    QCOMPARE(m_server->commands(QString("")).size(), 1);
    QCOMPARE(m_app->applicationManager->mainConfig()->serverConfig()->serverPort(), QStringLiteral("8123"));
    bool logged = false;
    for (const auto& m : DebugLogger::cacheLog())
        logged |= m.message() == QStringLiteral("Utilisation du port: 8123") && m.methodName() == "onGetItHandler";
    QVERIFY(logged);
}

void tst_StartupChain::unreadableConfigurationReportsOnceAndStops_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("message");
    // The document ends inside an open tag, so it arrives normally and fails in the parser. This
    // gives another message than the two address rows.
    QTest::newRow("broken xml") << QByteArray("<CONFIG><SERVER") << "demo" << MainConfig::PARSE_ERROR_MESSAGE;
    // The server answers 404: the address is wrong, the network is there.
    QTest::newRow("missing") << QByteArray() << "nowhere" << ApplicationManagerBase::WRONG_ADDRESS_TEXT;
    QTest::newRow("nothing listening") << QByteArray() << "closed port" << ApplicationManagerBase::WRONG_ADDRESS_TEXT;
}

void tst_StartupChain::unreadableConfigurationReportsOnceAndStops()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, where);
    QFETCH(QString, message);
    if (where == QLatin1String("nowhere")) {
        m_url = m_server->url("/nowhere/").toString();
    } else if (where == QLatin1String("closed port")) {
        // The server lives only in this block. Its destruction closes the port, which leaves a
        // well-formed address where nothing answers.
        FakeServer gone;
        QVERIFY(gone.listen());
        m_url = gone.applicationUrl().toString();
    } else {
        m_server->setFile("/demo/xml/config.xml", body);
    }
    // The port changes from run to run, so the data row holds the fixed part of the text and the
    // base address is appended here.
    if (message == ApplicationManagerBase::WRONG_ADDRESS_TEXT)
        message += ApplicationManagerBase::baseUrlOf(m_url);
    start();
    choose();
    // "mainConfigLoaded" is dispatched on failure too, so it marks the end of the attempt and not
    // its success.
    QTRY_VERIFY(m_events.contains(MainConfig::MAIN_CONFIG_LOADED));
    QTRY_VERIFY(!m_app->isLoading());
    // A wrongly saved entry would have reached the store by then.
    waitForStores();
    // Comparing the whole list also catches a second pop-up for the same failure.
    QCOMPARE(visibleErrors(), QStringList{message});
    // No "loadingFinished" follows, which shows that the chain stopped before the theme.
    QCOMPARE(m_events, (QStringList{"CONNECT_TO_WEB", "mainConfigLoaded"}));
    QVERIFY(storedApplications().isEmpty());
}

void tst_StartupChain::offlineStartReadsBothFilesFromTheFileStore()
{
    start();
    choose();
    QTRY_VERIFY(m_events.contains(MobileConstants::LOGIN_VIEW));
    // Both files reach the store.
    waitForStores();
    // Imitates the end of the process: objects first, then the process-wide state. m_dir stays, so
    // the second run finds the files, and m_url still names the server that is now gone.
    m_app.reset();
    m_window.reset();
    m_server.reset();
    RequestManager::resetInstance();
    resetStorage();
    ServerConfig::resetRunState();
    // A new run without the server: the files come from the store.
    m_events.clear();
    start();
    choose();
    QTRY_VERIFY(m_events.contains(MobileConstants::LOGIN_VIEW));
    QVERIFY(!RequestManager::IS_ONLINE);
    // The same list as in the online run: reading from the store changes neither the steps nor
    // their order.
    QCOMPARE(m_events, (QStringList{"CONNECT_TO_WEB", "mainConfigLoaded", "loadingFinished", "continueLoad",
                                    "themeLoaded", "themeApplied", "loadingFinished", "continueLoad",
                                    "LOGIN_VIEW"}));
    QVERIFY(visibleErrors().isEmpty());
}

QTEST_MAIN(tst_StartupChain)
#include "tst_StartupChain.moc"
