/*
 * Builds the application's managers and tools, shares them with one another and links the start-up
 * steps through events. The constructor creates the objects; initialize then listens to the
 * request queue and replays a waiting launch, while applicationComplete installs the error
 * handlers and creates the persistor master. A first login asks for the map at once; a later one
 * asks for the functionalities first and reaches the map after the plugin preload. That choice
 * rests on m_loggedOnce, which login, plugin and functionality steps all read. Steps are
 * dispatched through the navigator as view or action events.
 */
#include "app/shell/OrvikMobileGP.h"

#include <QHash>

#include "app/shell/ActionEvent.h"
#include "app/menu/AnalysisManagerBase.h"
#include "app/menu/ExtrasManager.h"
#include "app/screens/ExtrasView.h"
#include "app/shell/ApplicationManager.h"
#include "app/config/ApplicationTheme.h"
#include "app/shell/MobileConstants.h"
#include "app/ports/IMapManager.h"
#include "app/ports/ILegendManager.h"
#include "app/ports/ILayerSwitchManager.h"
#include "app/login/KeychainCredentialStore.h"
#include "app/login/LoginManager.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikApplication.h"
#include "app/config/MainConfig.h"
#include "app/plugins/PluginManager.h"
#include "app/menu/PlanInteractifManagerBase.h"
#include "app/shell/QueueLoadingEvent.h"
#include "app/shell/ViewNavigator.h"
#include "app/shell/SyncManagerBase.h"
#include "layers/overlays/ComponentLayer.h"
#include "mapcore/tools/AllInOneTool.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/tools/LineStringTool.h"
#include "mapcore/tools/LongPressInfoTool.h"
#include "mapcore/exchange/OrvikGeometryFormatter.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"
#include "mapcore/tools/PointTool.h"
#include "mapcore/tools/PolygonTool.h"
#include "mapcore/tools/ToolManager.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"
#include "storage/stores/ApplicationPersistorMaster.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/InfoSheetPersistorManager.h"
#include "storage/stores/POIPersistorMaster.h"
#include "storage/stores/StorageEnvironment.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include <typeinfo>

// The order of the body matters. The routes exist before anything registers a view, the command
// manager before the tool manager that receives it, and the plan manager before the plugin and
// extras managers that are linked to it.
OrvikMobileGP::OrvikMobileGP(QWidget* window, QObject* parent)
    : ManagerBase(parent)
    , m_routes(std::make_unique<AppRoutes>(*this, window))
    , m_exit([] { QCoreApplication::exit(0); })
{
    if (window)
        IPopUpHost::setCurrent(m_routes->popUpHost());
    // What the lower libraries wait for from the shell.
    OrvikGeometryFormatter::installOnMapContainer();
    ComponentLayer::registerKind();
    // Both handlers capture this object, so the destructor has to replace them with empty ones.
    StorageEnvironment::setBusyHandlers([this] { setLoading(); }, [this] { setNotLoading(); });

    // Held objects, in the order of their class names.
    applicationManager = new ApplicationManager(this, this);
    applicationTheme = new ApplicationTheme(this);
    applicationManager->setTheme(applicationTheme);
    credentialStore = new KeychainCredentialStore({}, this);
    commandManager = new CommandManager(nullptr, this);
    infoSheetPersistorManager = new InfoSheetPersistorManager(this);
    poiPersistorMaster = new POIPersistorMaster(this);
    createPlanInteractifManager();
    syncManager = new SyncManagerBase(this);
    syncManager->setApplicationManager(applicationManager);
    toolManager = new ToolManager(nullptr, commandManager, this);
    allInOneTool = new AllInOneTool(nullptr, this);
    longPressInfoTool = new LongPressInfoTool(nullptr, this);
    pointTool = new PointTool(nullptr, this);
    lineStringTool = new LineStringTool(nullptr, this);
    polygonTool = new PolygonTool(nullptr, this);
    panAndPinchMappingTool = new PanAndPinchMappingTool(nullptr, this);
    // Possible only here: the theme is created before the tool it receives.
    applicationTheme->setLongPressInfoTool(longPressInfoTool);
    toolManager->setTools(
        {allInOneTool, longPressInfoTool, pointTool, lineStringTool, polygonTool, panAndPinchMappingTool});
    // The plugin host; the map, legend, sheet and edit managers join it as they land.
    pluginManager = new PluginManager(this);
    pluginManager->setApplicationManager(applicationManager);
    pluginManager->setToolManager(toolManager);
    pluginManager->addEventListener(PluginEvent::PRELOAD_FINISHED, this, &OrvikMobileGP::onPluginPreloadFinished);
    planInteractifManager->setPluginManager(pluginManager);
    createLoginManager();
    createExtrasManagers();

    if (window)
        m_routes->createScreens(window);
}

void OrvikMobileGP::createLoginManager()
{
    loginManager = new LoginManager(this, this);
    loginManager->setApplicationManager(applicationManager);
    loginManager->addEventListener(LoginManagerBase::LOGIN_FINISHED, this, &OrvikMobileGP::onLoginManagerFinished);
}

// Must run while the launch is still whole, before invoke moves it into m_launchUri. Without a
// single-sign-on user or a port, the login values already set stay as they are.
void OrvikMobileGP::giveLaunchToLogin(const LaunchUri& launch)
{
    if (launch.hasSsoUser()) {
        loginManager->ssoUserName = launch.ssoUserName;
        loginManager->ssoUserId = launch.ssoUserId;
        loginManager->ssoUserGroups = launch.ssoUserGroups;
    }
    if (!launch.appPort.isNull())
        LoginManagerBase::APP_PORT = launch.appPort;
}

// True means that the id is a login action, not that the login succeeded; false leaves the id to
// the caller.
bool OrvikMobileGP::executeLoginAction(const QString& actionId)
{
    if (actionId == MobileConstants::GET_ANONYMOUS_USER)
        loginManager->logInAsAnonymous();
    else if (actionId == MobileConstants::CONNECT_SSO)
        loginManager->init();
    else
        return false;
    return true;
}

void OrvikMobileGP::onLoginFinished(Event*)
{
    // The first login shows the map before the rest is loaded. On a later login the map request
    // comes from onPluginPreloadFinished, once functionalities and plugins have been renewed.
    if (!m_loggedOnce) {
        NavigationEvent map(NavigationEvent::GO_TO_VIEW, MobileConstants::MAP_VIEW, QStringLiteral("init"));
        navigator()->dispatchEvent(map);
    } else {
        ActionEvent functionalities(ActionEvent::EXECUTE_ACTION, MobileConstants::GET_FUNCTIONALITIES);
        navigator()->dispatchEvent(functionalities);
    }
}

// The analyses and the extras list; the map, legend and base-map managers
// reach them when the map library gives them.
void OrvikMobileGP::createExtrasManagers()
{
    analysisManager = new AnalysisManagerBase(this);
    extrasManager = new ExtrasManager(this);
    extrasManager->setAnalysisManager(analysisManager);
    if (planInteractifManager)
        planInteractifManager->setExtrasManager(extrasManager);
    // Gives pushCurrentLegendState something to call; until this line it does nothing.
    setLegendStatePusher([this] { extrasManager->setCurrentLegendState(); });
    setViewRoute(MobileConstants::EXTRAS_VIEW, [this](const NavigationEvent& e) {
        // Looked up at each opening, since the route is registered before the constructor creates
        // the screens.
        ViewNavigator* screens = viewNavigator();
        if (!screens)
            return;
        // Filled when the screen opens, not when the route is registered, so it carries a layer
        // switch manager set after construction.
        ExtrasView::Services services;
        services.extrasManager = extrasManager;
        services.analysisManager = analysisManager;
        services.layerSwitchManager = layerSwitchManager;
        // Data sent with the event wins; an invalid QVariant, the event's default, means the
        // current extras items.
        const QVariant data = e.data().isValid() ? e.data() : QVariant::fromValue(extrasManager->getExtrasItems());
        screens->pushView(std::make_unique<ExtrasView>(services), data);
    });
}

OrvikMobileGP::~OrvikMobileGP()
{
    // These handlers are process-wide and capture this object; left in place, a later error would
    // call into a destroyed one.
    RequestManager::setUncaughtErrorHandler({});
    OrvikApplication::setUncaughtErrorHandler({});
    StorageEnvironment::setBusyHandlers({}, {});
    if (RequestManager* queue = RequestManager::getInstance())
        queue->removeEventListenersOf(this);
    // Cleared only while this object's host is still the current one, so that a host set by
    // someone else since is kept.
    if (m_routes->popUpHost() && IPopUpHost::current() == m_routes->popUpHost())
        IPopUpHost::setCurrent(nullptr);
}

void OrvikMobileGP::initialize()
{
    if (m_initialized)
        return;
    // Set before the waiting launch is replayed: invoke would otherwise store the arguments again
    // instead of reading them. The early return above keeps a second call from adding the queue
    // listeners twice.
    m_initialized = true;
    RequestManager* queue = RequestManager::getInstance();
    queue->addEventListener(RequestManager::LOCK_APPLICATION, this, &OrvikMobileGP::onLock);
    queue->addEventListener(RequestManager::RELEASE_APPLICATION, this, &OrvikMobileGP::onRelease);
    setNavigator(navigator());
    // A launch URI given at start waited for the handler.
    if (!m_pendingArguments.isEmpty())
        invoke(std::exchange(m_pendingArguments, {}));
}

// Until this has run, the three persistor getters return null. A second call sets the handlers
// again but keeps the existing persistor master.
void OrvikMobileGP::applicationComplete()
{
    RequestManager::setUncaughtErrorHandler([this](std::exception_ptr error) { onUncaughtError(error); });
    OrvikApplication::setUncaughtErrorHandler([this](std::exception_ptr error) { onUncaughtError(error); });
    if (!applicationPersistorMaster)
        applicationPersistorMaster = new ApplicationPersistorMaster({}, this);
}

void OrvikMobileGP::setNavigator(EventDispatcher* navigator)
{
    m_routes->setNavigator(navigator);
}

void OrvikMobileGP::setViewRoute(const QString& viewId, ViewOpener opener)
{
    m_routes->setViewRoute(viewId, std::move(opener));
}

void OrvikMobileGP::setActionHandler(const QString& actionId, ActionHandler handler)
{
    m_routes->setActionHandler(actionId, std::move(handler));
}

// Hands the same pointer to the four managers that work with the map. They are used without a
// check, so this may be called only once the constructor has created them.
void OrvikMobileGP::setMapManager(IMapManager* manager)
{
    mapManager = manager;
    planInteractifManager->setMapManager(manager);
    pluginManager->setMapManager(manager);
    extrasManager->setMapManager(manager);
    analysisManager->setMapManager(manager);
}

// The plugin and extras managers must receive the same legend manager as the one held here.
void OrvikMobileGP::setLegendManager(ILegendManager* manager)
{
    legendManager = manager;
    pluginManager->setLegendManager(manager);
    extrasManager->setLegendManager(manager);
}

// The extras route reads the member at each opening; only the plan manager needs to be told.
void OrvikMobileGP::setLayerSwitchManager(ILayerSwitchManager* manager)
{
    layerSwitchManager = manager;
    planInteractifManager->setLayerSwitchManager(manager);
}

// The busy state is a flag, not a count: two calls here are ended by a single setNotLoading. The
// display function is optional, and the flag is kept without it.
void OrvikMobileGP::setLoading(Event*)
{
    m_loading = true;
    if (m_busyDisplay)
        m_busyDisplay(true);
}

void OrvikMobileGP::setNotLoading(Event*)
{
    m_loading = false;
    if (m_busyDisplay)
        m_busyDisplay(false);
}

void OrvikMobileGP::invoke(const QStringList& arguments)
{
    if (!m_initialized) {
        // Replaces what was waiting: of several launches before initialize, only the last is
        // replayed.
        m_pendingArguments = arguments;
        return;
    }
    if (arguments.isEmpty())
        return;
    // Only the first argument is read. A text that parse refuses leaves the earlier model, login
    // values and launch untouched.
    std::optional<LaunchUri> launch = LaunchUri::parse(arguments.first());
    if (!launch)
        return;
    ApplicationModel model;
    model.setUrl(launch->appUrl);
    model.setName(launch->appName);
    m_initialModel = model;
    // Comes before the move below, which empties the local launch.
    giveLaunchToLogin(*launch);
    m_launchUri = std::move(launch);
}

// Picks the text by the type of the error. An error code of 2 shows as "(2) : " after the type
// name, other standard exceptions show "(0) : ", and a null pointer or a foreign type gets the
// event text ending in "0)".
QString OrvikMobileGP::uncaughtErrorText(std::exception_ptr error)
{
    // std::system_error must be caught before std::exception, its base class, or its code would be
    // lost.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::system_error& e) {
        return ERROR_TYPE_TEXT + LogOrigin::demangle(typeid(e).name()) + '(' + QString::number(e.code().value())
            + ") : " + QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        return ERROR_TYPE_TEXT + LogOrigin::demangle(typeid(e).name()) + "(0) : " + QString::fromUtf8(e.what());
    } catch (...) {
    }
    return ERROR_EVENT_TEXT + "0)";
}

void OrvikMobileGP::onUncaughtError(std::exception_ptr error)
{
    VyAlert::infoLight(uncaughtErrorText(error));
}

void OrvikMobileGP::startDocLauncher(const QString& file)
{
    // fromLocalFile keeps characters such as "#" in the path, where parsing the text as a URL
    // would cut it there.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// Null until applicationComplete has created the master, like the two getters below; callers have
// to check.
ApplicationPersistor* OrvikMobileGP::applicationPersistor() const
{
    return applicationPersistorMaster ? applicationPersistorMaster->applicationPersistor() : nullptr;
}

FilePersistor* OrvikMobileGP::filePersistor() const
{
    return applicationPersistorMaster ? applicationPersistorMaster->filePersistor() : nullptr;
}

UserPersistor* OrvikMobileGP::userPersistor() const
{
    return applicationPersistorMaster ? applicationPersistorMaster->userPersistor() : nullptr;
}

void OrvikMobileGP::loadPlugins()
{
    // The first PLUGINS element of the configuration in use, or none.
    const MainConfig* config = applicationManager->mainConfig();
    // Without a configuration an empty node is passed, so the plugin manager is called in both
    // cases. A pugi node is only a handle into its document, which must stay alive while the node
    // is read.
    pluginManager->loadPluginConfig(config ? config->properties().root().child("PLUGINS") : pugi::xml_node());
}

void OrvikMobileGP::onPluginPreloadFinished(PluginEvent&)
{
    // On a later login this is the last step: the map is requested, then the busy display ends. On
    // a first login the map was already requested, so loading goes on with the services.
    if (m_loggedOnce) {
        NavigationEvent map(NavigationEvent::GO_TO_VIEW, MobileConstants::MAP_VIEW, QStringLiteral("init"));
        navigator()->dispatchEvent(map);
        setNotLoading();
        return;
    }
    ActionEvent services(ActionEvent::EXECUTE_ACTION, MobileConstants::LOAD_SERVICES);
    navigator()->dispatchEvent(services);
}

void OrvikMobileGP::createPlanInteractifManager()
{
    // The file persistor is passed as a function because it does not exist yet at construction; a
    // direct pointer would stay null.
    planInteractifManager = new PlanInteractifManagerBase([this] { return filePersistor(); }, this);
    // Success continues with LOAD_PLUGINS through onOrvikFunctionalities.
    planInteractifManager->addEventListener(QueueLoadingEvent::CONTINUE_LOAD, this,
                                            &OrvikMobileGP::onOrvikFunctionalities);
    // The alert is up and the chain stops here: the user must not be left behind the busy display.
    planInteractifManager->addEventListener(PlanInteractifManagerBase::FUNCTIONALITIES_FAILED, this,
                                            &OrvikMobileGP::onRelease);
}

// The push is skipped on a first login, which has no earlier session state, and while offline.
void OrvikMobileGP::getOrvikFunctionalities()
{
    // A later login pushes the layer and analysis state to the new session
    // first; the extras manager does it once it is held here.
    if (m_loggedOnce && RequestManager::IS_ONLINE)
        pushCurrentLegendState();
    DebugLogger::info(QStringLiteral("Récupération des fonctionnalités Orvik..."), this,
                      QStringLiteral("onExecuteAction"));
    planInteractifManager->getOrvikFunctionalities();
}

void OrvikMobileGP::pushCurrentLegendState()
{
    // Empty until a pusher is set; calling it then would throw.
    if (m_pushLegendState)
        m_pushLegendState();
}

void OrvikMobileGP::onOrvikFunctionalities(Event&)
{
    // Plugins are loaded only after the functionalities have arrived. The step goes through the
    // navigator as an action instead of a direct call to loadPlugins.
    ActionEvent next(ActionEvent::EXECUTE_ACTION, MobileConstants::LOAD_PLUGINS);
    navigator()->dispatchEvent(next);
}
