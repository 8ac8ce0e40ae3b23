/*
 * Wires the application shell: it builds the managers, tools and screens, links them, and steers
 * them through two event types on m_navigator. Actions arrive in onExecuteAction() and view
 * changes in onGoToView(); managers report back with events whose listeners dispatch the next
 * action, such as functionalities, then plugins, then services or the map. The constructor builds
 * everything but the application storage, initialize() attaches the listeners, and
 * applicationComplete() adds the storage and the error handlers. Most paths share one busy flag,
 * set when an action starts.
 */
#include "app/OrvikMobileGP.h"

#include <QHash>

#include "app/ActionEvent.h"
#include "app/AnalysisManagerBase.h"
#include "app/ExtrasManager.h"
#include "app/ExtrasView.h"
#include "app/ApplicationManager.h"
#include "app/ApplicationTheme.h"
#include "app/MobileConstants.h"
#include "app/IFicheInfoManager.h"
#include "app/IMapManager.h"
#include "app/ILegendManager.h"
#include "app/ILayerSwitchManager.h"
#include "app/ApplicationPickerView.h"
#include "app/EditApplicationPopUp.h"
#include "app/KeychainCredentialStore.h"
#include "app/LoginView.h"
#include "app/ParametersView.h"
#include "app/LoginManager.h"
#include "app/NavigationEvent.h"
#include "app/OrvikApplication.h"
#include "app/MainConfig.h"
#include "app/PluginManager.h"
#include "app/PlanInteractifManagerBase.h"
#include "app/QueueLoadingEvent.h"
#include "app/ViewNavigator.h"
#include "app/SyncManagerBase.h"
#include "layers/ComponentLayer.h"
#include "mapcore/AllInOneTool.h"
#include "mapcore/CommandManager.h"
#include "mapcore/LineStringTool.h"
#include "mapcore/LongPressInfoTool.h"
#include "mapcore/OrvikGeometryFormatter.h"
#include "mapcore/PanAndPinchMappingTool.h"
#include "mapcore/PointTool.h"
#include "mapcore/PolygonTool.h"
#include "mapcore/ToolManager.h"
#include "protocol/DebugLogger.h"
#include "protocol/IPopUpHost.h"
#include "protocol/OverlayPopUpHost.h"
#include "protocol/RequestManager.h"
#include "protocol/SearchResultModel.h"
#include "protocol/VyAlert.h"
#include "storage/ApplicationPersistorMaster.h"
#include "storage/FilePersistor.h"
#include "storage/InfoSheetPersistorManager.h"
#include "storage/POIPersistorMaster.h"
#include "storage/StorageEnvironment.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <typeinfo>

// The navigator pointer starts on the shell's own dispatcher, so events can be dispatched even
// when there is no window and no ViewNavigator.
OrvikMobileGP::OrvikMobileGP(QWidget* window, QObject* parent)
    : ManagerBase(parent)
    , m_ownNavigator(std::make_unique<EventDispatcher>())
    , m_navigator(m_ownNavigator.get())
    , m_exit([] { QCoreApplication::exit(0); })
{
    // Without a window neither the pop-up host nor the screens are made, but the managers below
    // are built all the same.
    if (window) {
        m_popUpHost = std::make_unique<OverlayPopUpHost>(window);
        IPopUpHost::setCurrent(m_popUpHost.get());
    }
    // What the lower libraries wait for from the shell.
    OrvikGeometryFormatter::installOnMapContainer();
    ComponentLayer::registerKind();
    // These handlers capture this and are held outside the object, so the destructor has to
    // replace them with empty ones.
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
    // The tool manager takes the command manager as an argument, so that one has to be built
    // first.
    toolManager = new ToolManager(nullptr, commandManager, this);
    allInOneTool = new AllInOneTool(nullptr, this);
    longPressInfoTool = new LongPressInfoTool(nullptr, this);
    pointTool = new PointTool(nullptr, this);
    lineStringTool = new LineStringTool(nullptr, this);
    polygonTool = new PolygonTool(nullptr, this);
    panAndPinchMappingTool = new PanAndPinchMappingTool(nullptr, this);
    applicationTheme->setLongPressInfoTool(longPressInfoTool);
    toolManager->setTools(
        {allInOneTool, longPressInfoTool, pointTool, lineStringTool, polygonTool, panAndPinchMappingTool});
    // The plugin host; the map, legend, sheet and edit managers join it as they land.
    pluginManager = new PluginManager(this);
    pluginManager->setApplicationManager(applicationManager);
    pluginManager->setToolManager(toolManager);
    pluginManager->addEventListener(PluginEvent::PRELOAD_FINISHED, this, &OrvikMobileGP::onPluginPreloadFinished);
    planInteractifManager->setPluginManager(pluginManager);
    // Both helpers use managers made above: the login needs applicationManager, and the extras are
    // handed to planInteractifManager.
    createLoginManager();
    createExtrasManagers();

    // The screens come last because createScreens() also opens the first view, whose callbacks
    // reach into this object.
    if (window)
        createScreens(window);
}

void OrvikMobileGP::createLoginManager()
{
    loginManager = new LoginManager(this, this);
    loginManager->setApplicationManager(applicationManager);
    loginManager->addEventListener(LoginManagerBase::LOGIN_FINISHED, this, &OrvikMobileGP::onLoginManagerFinished);
}

// The three SSO fields are set together or not at all, so a launch without an SSO user leaves the
// earlier values in place. The port is tested for null, not for empty, and is stored in a static
// shared by all login managers.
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

// Returns true when the action was a login action and has been started. On false,
// onExecuteAction() goes on to the handlers given by setActionHandler().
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

// The first login goes straight to the map view. A later one asks for the functionalities again,
// which leads through onOrvikFunctionalities() and the plugin loading back to the map in
// onPluginPreloadFinished().
void OrvikMobileGP::onLoginFinished(Event*)
{
    if (!m_loggedOnce) {
        NavigationEvent map(NavigationEvent::GO_TO_VIEW, MobileConstants::MAP_VIEW, QStringLiteral("init"));
        m_navigator->dispatchEvent(map);
    } else {
        ActionEvent functionalities(ActionEvent::EXECUTE_ACTION, MobileConstants::GET_FUNCTIONALITIES);
        m_navigator->dispatchEvent(functionalities);
    }
}

void OrvikMobileGP::createScreens(QWidget* window)
{
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_viewNavigator = new ViewNavigator(window);
    layout->addWidget(m_viewNavigator);
    m_viewNavigator->listenToKeys(m_popUpHost.get());
    // Assigned directly, without setNavigator(), because no listener is attached yet; initialize()
    // passes this pointer to setNavigator(), which then attaches them.
    m_navigator = m_viewNavigator;
    setBusyDisplay([this](bool busy) {
        if (!m_viewNavigator)
            return;
        // Taking the focus moves the keyboard away from the field or button of the view that is
        // now busy.
        if (busy && m_viewNavigator->isVisible())
            m_viewNavigator->setFocus();
        m_viewNavigator->setCurrentState(busy ? ViewNavigator::LOADING_STATE : ViewNavigator::BASE_STATE);
    });
    // The services are callbacks so that the view reads the values when it needs them. The first
    // picker is opened from the constructor, when applicationPersistor() is still null and
    // invoke() has not yet set the initial model.
    setViewRoute(MobileConstants::APPLICATION_PICKER_VIEW, [this](const NavigationEvent& e) {
        ApplicationPickerView::Services services;
        services.applicationPersistor = [this] { return applicationPersistor(); };
        services.initialApplicationModel = [this] { return m_initialModel; };
        // The choice goes out as an action, so it passes the URL check in onExecuteAction() before
        // any setting of the run changes.
        services.connectToWeb = [this](const ApplicationModel& model) {
            ActionEvent connect(ActionEvent::EXECUTE_ACTION, MobileConstants::CONNECT_TO_WEB,
                                QVariant::fromValue(model));
            m_navigator->dispatchEvent(connect);
        };
        m_viewNavigator->pushView(std::make_unique<ApplicationPickerView>(std::move(services)), e.data());
    });
    addLoginAndSettingsRoutes();
    // The application list is the first screen.
    NavigationEvent first(NavigationEvent::GO_TO_VIEW, MobileConstants::APPLICATION_PICKER_VIEW);
    (*m_viewRoutes.constFind(MobileConstants::APPLICATION_PICKER_VIEW))(first);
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
    // pushCurrentLegendState() calls this on a later login made online, before the functionalities
    // are requested.
    setLegendStatePusher([this] { extrasManager->setCurrentLegendState(); });
    setViewRoute(MobileConstants::EXTRAS_VIEW, [this](const NavigationEvent& e) {
        // This route is added even when there is no window, and then there is no navigator to push
        // the view on. The login and settings routes are added only by createScreens(), so they
        // need no such test.
        if (!m_viewNavigator)
            return;
        ExtrasView::Services services;
        services.extrasManager = extrasManager;
        services.analysisManager = analysisManager;
        services.layerSwitchManager = layerSwitchManager;
        // A caller may send its own list with the event; without one the view gets the extras
        // items as they are at this moment.
        const QVariant data = e.data().isValid() ? e.data() : QVariant::fromValue(extrasManager->getExtrasItems());
        m_viewNavigator->pushView(std::make_unique<ExtrasView>(services), data);
    });
}

// Called from createScreens() once the view navigator is set, since both openers use it unchecked.
// The manager callbacks are run when the view asks, so they give the pointer held at that time.
void OrvikMobileGP::addLoginAndSettingsRoutes()
{
    setViewRoute(MobileConstants::LOGIN_VIEW, [this](const NavigationEvent& e) {
        LoginView::Services services;
        services.loginManager = [this] { return loginManager; };
        services.applicationTheme = [this] { return applicationTheme; };
        services.credentialStore = credentialStore;
        // onExecuteAction() turns the busy display on for each action; this lets the login view
        // turn it off again.
        services.endBusyState = [this] { setNotLoading(); };
        m_viewNavigator->pushView(std::make_unique<LoginView>(std::move(services)), e.data());
    });
    setViewRoute(MobileConstants::PARAMETERS_VIEW, [this](const NavigationEvent& e) {
        ParametersView::Services services;
        services.loginManager = [this] { return loginManager; };
        services.applicationTheme = [this] { return applicationTheme; };
        services.quit = [this] { m_exit(); };
        m_viewNavigator->pushView(std::make_unique<ParametersView>(std::move(services)), e.data());
    });
}

// The error and busy handlers capture this and are held outside the object, so they are cleared
// first; a late error or storage call would otherwise run on a destroyed shell.
OrvikMobileGP::~OrvikMobileGP()
{
    RequestManager::setUncaughtErrorHandler({});
    OrvikApplication::setUncaughtErrorHandler({});
    StorageEnvironment::setBusyHandlers({}, {});
    if (RequestManager* queue = RequestManager::getInstance())
        queue->removeEventListenersOf(this);
    // Cleared only while it is still this shell's host, so one installed since by other code stays
    // in place. Left set, the pointer would outlive the host that m_popUpHost owns.
    if (m_popUpHost && IPopUpHost::current() == m_popUpHost.get())
        IPopUpHost::setCurrent(nullptr);
}

// Runs its work once; a second call returns at once, so the queue listeners are not added twice.
void OrvikMobileGP::initialize()
{
    if (m_initialized)
        return;
    // Set before the calls below, which depend on it: setNavigator() attaches listeners only when
    // it is true, and invoke() would otherwise put the arguments back in the waiting list.
    m_initialized = true;
    RequestManager* queue = RequestManager::getInstance();
    queue->addEventListener(RequestManager::LOCK_APPLICATION, this, &OrvikMobileGP::onLock);
    queue->addEventListener(RequestManager::RELEASE_APPLICATION, this, &OrvikMobileGP::onRelease);
    setNavigator(m_navigator);
    // A launch URI given at start waited for the handler.
    if (!m_pendingArguments.isEmpty())
        invoke(std::exchange(m_pendingArguments, {}));
}

// Until this has run, the three persistor accessors return null, which is why other objects are
// given callbacks and not the pointers.
void OrvikMobileGP::applicationComplete()
{
    RequestManager::setUncaughtErrorHandler([this](std::exception_ptr error) { onUncaughtError(error); });
    OrvikApplication::setUncaughtErrorHandler([this](std::exception_ptr error) { onUncaughtError(error); });
    // A repeated call keeps the existing master, so persistors already handed out stay valid.
    if (!applicationPersistorMaster)
        applicationPersistorMaster = new ApplicationPersistorMaster({}, this);
}

// Moves both listeners from the old dispatcher to the new one, so that an event sent on the old
// one no longer has an effect here. Null means the shell's own dispatcher. Before initialize() the
// pointer is just stored.
void OrvikMobileGP::setNavigator(EventDispatcher* navigator)
{
    if (m_navigator) {
        m_navigator->removeEventListener(ActionEvent::EXECUTE_ACTION, this, &OrvikMobileGP::onExecuteAction);
        m_navigator->removeEventListener(NavigationEvent::GO_TO_VIEW, this, &OrvikMobileGP::onGoToView);
    }
    m_navigator = navigator ? navigator : m_ownNavigator.get();
    if (m_initialized) {
        m_navigator->addEventListener(ActionEvent::EXECUTE_ACTION, this, &OrvikMobileGP::onExecuteAction);
        m_navigator->addEventListener(NavigationEvent::GO_TO_VIEW, this, &OrvikMobileGP::onGoToView);
    }
}

// An empty opener removes the route; onGoToView() then logs the view as unknown.
void OrvikMobileGP::setViewRoute(const QString& viewId, ViewOpener opener)
{
    if (opener)
        m_viewRoutes.insert(viewId, std::move(opener));
    else
        m_viewRoutes.remove(viewId);
}

// A handler is reached only for a known action id that onExecuteAction() does not treat itself.
// One set for RESET_APP or GET_ANONYMOUS_USER, for example, is not called from there. An empty
// handler removes the entry.
void OrvikMobileGP::setActionHandler(const QString& actionId, ActionHandler handler)
{
    if (handler)
        m_actionHandlers.insert(actionId, std::move(handler));
    else
        m_actionHandlers.remove(actionId);
}

// Passes the map to the managers that work with it, which the constructor has already made. They
// receive the pointer as it is, null included.
void OrvikMobileGP::setMapManager(IMapManager* manager)
{
    mapManager = manager;
    planInteractifManager->setMapManager(manager);
    pluginManager->setMapManager(manager);
    extrasManager->setMapManager(manager);
    analysisManager->setMapManager(manager);
}

void OrvikMobileGP::setLegendManager(ILegendManager* manager)
{
    legendManager = manager;
    pluginManager->setLegendManager(manager);
    extrasManager->setLegendManager(manager);
}

// The extras manager is not told: an extras view gets this pointer from its route when it opens,
// so a view already open keeps the one it was given.
void OrvikMobileGP::setLayerSwitchManager(ILayerSwitchManager* manager)
{
    layerSwitchManager = manager;
    planInteractifManager->setLayerSwitchManager(manager);
}

// The busy state is a flag, not a count: after two calls here, a single setNotLoading() ends it.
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

// Called before initialize(), it keeps just the latest arguments, and initialize() calls it again
// with them. Only the first argument is read; if it does not parse as a launch URI, the initial
// model and the login values stay as they were.
void OrvikMobileGP::invoke(const QStringList& arguments)
{
    if (!m_initialized) {
        m_pendingArguments = arguments;
        return;
    }
    if (arguments.isEmpty())
        return;
    std::optional<LaunchUri> launch = LaunchUri::parse(arguments.first());
    if (!launch)
        return;
    ApplicationModel model;
    model.setUrl(launch->appUrl);
    model.setName(launch->appName);
    m_initialModel = model;
    // Has to come before the move below, which takes the contents out of launch.
    giveLaunchToLogin(*launch);
    m_launchUri = std::move(launch);
}

// The type name is that of the object really thrown, since typeid follows the reference. A
// std::system_error with code 2 gives its name, then "(2) : " and its message; a
// std::runtime_error gives "(0) : ". A null pointer or a value outside std::exception gets
// ERROR_EVENT_TEXT with 0.
QString OrvikMobileGP::uncaughtErrorText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::system_error& e) {
        // system_error is caught before std::exception, its base class; in the other order its
        // code would be lost.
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
    // fromLocalFile() keeps characters such as "#" as part of the path, where parsing the text as
    // a URL would cut it there.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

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

// Ends the busy state that onExecuteAction() has begun, because no manager will do it for this
// action.
void OrvikMobileGP::missingManager(const QString& actionId)
{
    DebugLogger::error(MISSING_MANAGER_LOG + actionId, this, QStringLiteral("onExecuteAction"));
    setNotLoading();
}

// Three sources are tried in turn, and the first that says yes decides: the prefix in the result's
// champGeo, the list in the capabilities, then the "isEdition" entry of the action's parameters.
bool OrvikMobileGP::opensForEdition(const SearchResultModel& result, const QVariant& params) const
{
    if (result.champGeo().contains(MobileConstants::ID_ADDITION_PREFIX))
        return true;
    const CapabilitiesConfig* capabilities = applicationTheme ? applicationTheme->capabilitiesConfig() : nullptr;
    if (capabilities && !capabilities->infoSheetEditionAuto.isEmpty()) {
        // The setting is either the ALL_INFO_SHEETS value or a list of names. Whole names are
        // compared, case included: an entry "roadworks" does not match a sheet called "road".
        const QString& names = capabilities->infoSheetEditionAuto;
        if (names == CapabilitiesConfig::ALL_INFO_SHEETS
            || names.split(CapabilitiesConfig::INFO_SHEET_EDITION_AUTO_SEPARATOR).contains(result.infoName()))
            return true;
    }
    // Parameters that are not a map give an empty map here, and so false.
    const QVariantMap context = params.toMap();
    return context.value(QStringLiteral("isEdition"), false).toBool();
}

void OrvikMobileGP::openInfoSheet(ActionEvent& event)
{
    // Data of another type converts to a null pointer, so wrong data and an empty result take the
    // same error path. Both early exits end the busy state themselves.
    const SearchResultModelPtr result = event.data().value<SearchResultModelPtr>();
    if (!result) {
        DebugLogger::error(QStringLiteral("Impossible de réaliser la conversion de type en SearchResultModel pour ")
                               + event.data().toString(),
                           this, QStringLiteral("onExecuteAction"));
        setNotLoading();
        return;
    }
    if (!ficheInfoManager) {
        missingManager(event.actionId());
        return;
    }
    // The request queue or the local read ends the busy state.
    ficheInfoManager->openInfoSheet(result, opensForEdition(*result, event.params()));
}

// The busy state starts before the id is looked at, so each branch must end it or start work that
// will. Ids are tried in this order: those treated here, the login actions, the handlers set from
// outside, then the missing-manager error; an id not in actionIds() is logged as unknown.
void OrvikMobileGP::onExecuteAction(ActionEvent& event)
{
    setLoading();
    const QString method = QStringLiteral("onExecuteAction");
    const QString& id = event.actionId();
    if (id == MobileConstants::RESET_APP) {
        DebugLogger::info(QStringLiteral("Reset de l'application..."), this, method);
        m_exit();
    } else if (id == MobileConstants::CONNECT_TO_WEB) {
        const ApplicationModel model = event.data().value<ApplicationModel>();
        DebugLogger::info(CONNECT_LOG + model.url(), this, method);
        // Checked before setApplicationModel(), which changes the database prefix and the base URL
        // for the whole run. A refused address thus leaves the application in use as it was.
        if (!LaunchUri::isAcceptedApplicationUrl(model.url())) {
            DebugLogger::error(LaunchUri::REFUSED_URL_LOG + model.url(), this, method);
            setNotLoading();
            return;
        }
        applicationManager->setApplicationModel(model);
    } else if (id == MobileConstants::GET_INFO_SHEET) {
        DebugLogger::info(QStringLiteral("Chargement de la fiche info"), this, method);
        openInfoSheet(event);
    } else if (id == MobileConstants::LOAD_PLUGINS) {
        DebugLogger::info(QStringLiteral("Chargement des extensions..."), this, method);
        loadPlugins();
    } else if (id == MobileConstants::GET_FUNCTIONALITIES) {
        getOrvikFunctionalities();
    } else if (MobileConstants::actionIds().contains(id)) {
        // Used for the log alone: an id without an entry here is still carried out.
        static const QHash<QString, QString> announced = {
            {MobileConstants::GET_ANONYMOUS_USER, QStringLiteral("Récupération d'un utilisateur anonymous (theme)")},
            {MobileConstants::CONNECT_SSO, QStringLiteral("Récupération d'un utilisateur par SSO")},
            {MobileConstants::GET_FIRST_EXTENT, QStringLiteral("Récupération de l'emprise initiale...")},
            {MobileConstants::LOAD_SERVICES, QStringLiteral("Chargement des services")},
            {MobileConstants::LAUNCH_STARTUP_PROX_SEARCH,
             QStringLiteral("Chargement des recherches à proximité au démarrage")},
            {MobileConstants::VALID_CURRENT_GEOCODING, QStringLiteral("Validation du géocodage courant")},
        };
        if (const auto line = announced.constFind(id); line != announced.constEnd())
            DebugLogger::info(*line, this, method);
        // Login actions come first, so a handler set from outside cannot take their place.
        if (executeLoginAction(id))
            return;
        if (const auto handler = m_actionHandlers.constFind(id); handler != m_actionHandlers.constEnd()) {
            (*handler)(event);
            return;
        }
        // The managers behind these actions are built by later subsystems.
        missingManager(id);
    } else {
        DebugLogger::error(UNKNOWN_ACTION_LOG + id, this, method);
        setNotLoading();
    }
}

void OrvikMobileGP::loadPlugins()
{
    // The first PLUGINS element of the configuration in use, or none.
    const MainConfig* config = applicationManager->mainConfig();
    // With no configuration loaded an empty node is passed, so the plugin manager is called in
    // either case.
    pluginManager->loadPluginConfig(config ? config->properties().root().child("PLUGINS") : pugi::xml_node());
}

// On the first run the services are loaded next. After a later login the chain ends here: the map
// view is requested first and the busy state, begun by the plugin action, ends after it.
void OrvikMobileGP::onPluginPreloadFinished(PluginEvent&)
{
    if (m_loggedOnce) {
        NavigationEvent map(NavigationEvent::GO_TO_VIEW, MobileConstants::MAP_VIEW, QStringLiteral("init"));
        m_navigator->dispatchEvent(map);
        setNotLoading();
        return;
    }
    ActionEvent services(ActionEvent::EXECUTE_ACTION, MobileConstants::LOAD_SERVICES);
    m_navigator->dispatchEvent(services);
}

void OrvikMobileGP::onGoToView(NavigationEvent& event)
{
    const auto route = m_viewRoutes.constFind(event.viewId());
    // SERVICES_VIEW is refused even if a route has been set for it.
    if (route == m_viewRoutes.constEnd() || event.viewId() == MobileConstants::SERVICES_VIEW) {
        DebugLogger::error(UNKNOWN_VIEW_LOG + event.viewId(), this, QStringLiteral("onGoToView"));
        return;
    }
    (*route)(event);
}

void OrvikMobileGP::createPlanInteractifManager()
{
    // The storage is asked for through a callback because this runs in the constructor, before
    // applicationComplete() creates it.
    planInteractifManager = new PlanInteractifManagerBase([this] { return filePersistor(); }, this);
    planInteractifManager->addEventListener(QueueLoadingEvent::CONTINUE_LOAD, this,
                                            &OrvikMobileGP::onOrvikFunctionalities);
    // The alert is up and the chain stops here: the user must not be left behind the busy display.
    planInteractifManager->addEventListener(PlanInteractifManagerBase::FUNCTIONALITIES_FAILED, this,
                                            &OrvikMobileGP::onRelease);
}

// On the first login, or while offline, nothing is pushed and the request starts at once. Its
// outcome comes back through the two listeners set in createPlanInteractifManager().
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
    // With no pusher set, the login goes on without sending any state.
    if (m_pushLegendState)
        m_pushLegendState();
}

// Goes through the navigator, not straight to loadPlugins(), so the step gets the same busy state
// and log line as an action sent by a view.
void OrvikMobileGP::onOrvikFunctionalities(Event&)
{
    ActionEvent next(ActionEvent::EXECUTE_ACTION, MobileConstants::LOAD_PLUGINS);
    m_navigator->dispatchEvent(next);
}
