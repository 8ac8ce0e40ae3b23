#pragma once

#include "app/shell/AppRoutes.h"
#include "app/shell/LaunchUri.h"
#include "protocol/model/ApplicationModel.h"
#include "protocol/events/ManagerBase.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ActionEvent;
class ApplicationPersistor;
class ApplicationPersistorMaster;
class CommandManager;
class Event;
class FilePersistor;
class ICredentialStore;
class InfoSheetPersistorManager;
class NavigationEvent;
class OverlayPopUpHost;
#include "app/shell/ViewNavigator.h"
class POIPersistorMaster;
class PluginEvent;
class SearchResultModel;
class SyncManagerBase;
class ToolManager;
class UserPersistor;
class QWidget;
class AllInOneTool;
class LongPressInfoTool;
class PointTool;
class LineStringTool;
class PolygonTool;
class PanAndPinchMappingTool;
class ApplicationManager;

// Held objects of the subsystems that are not built yet; filled as they land.
class AnalysisManagerBase;
class IFicheInfoManager;
class ILayerSwitchManager;
class ILegendManager;
class IMapManager;
class IModifGeomManager;
class IProxSearchManager;
class ITextSearchManager;
class ApplicationTheme;
class ClickMapToolHandler;
class ExtrasManager;
class FicheInfoDataParserBase;
class FicheInfoFactory;
class GeocodingManagerBase;
class GeolocationManager;
class InfoBubbleFactory;
class InfoBubbleManager;
class LayerPersistorManager;
class LoginManager;
class MainResultsController;
class MarkerFactory;
class MarkerManagerFactory;
class ModifGeomPersistorManager;
class MultiMarkerManager;
class MultiSuggestCacheManager;
class MultimediaPersistor;
class OfflineDataManager;
class OfflineDataMarkerManager;
class OfflineSyncManager;
class PlanInteractifManagerBase;
class PluginManager;
class SelectionLayerPersistorManager;

// The application object: creates and holds every manager, routes the view
// and action requests dispatched on its navigator, takes the launch URI,
// shows uncaught errors and owns the busy state.
class OrvikMobileGP : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString NORMAL_STATE = QStringLiteral("normalState");
    static inline const QString LOADING_STATE = QStringLiteral("loadingState");
    static inline const QString ERROR_TYPE_TEXT = QStringLiteral("Une erreur s'est produite de type ");
    static inline const QString ERROR_EVENT_TEXT = QStringLiteral("Une erreur s'est produite (");
    static inline const QString& UNKNOWN_ACTION_LOG = AppRoutes::UNKNOWN_ACTION_LOG;
    static inline const QString& UNKNOWN_VIEW_LOG = AppRoutes::UNKNOWN_VIEW_LOG;
    static inline const QString CONNECT_LOG = QStringLiteral("Chargement de la configuration web à l'adresse: ");
    static inline const QString& MISSING_MANAGER_LOG = AppRoutes::MISSING_MANAGER_LOG;

    // `window` hosts the pop-ups; none in tests that need no pop-up host.
    explicit OrvikMobileGP(QWidget* window = nullptr, QObject* parent = nullptr);
    ~OrvikMobileGP() override;

    // The platform's start-up notifications.
    void initialize();
    void applicationComplete();

    // Every screen and manager dispatches its requests here.
    EventDispatcher* navigator() const { return m_routes->navigator(); }
    // The screen stack inside the window; none without a window.
    ViewNavigator* viewNavigator() const { return m_routes->viewNavigator(); }
    // Moves the routing listeners to another navigator (the screen stack).
    void setNavigator(EventDispatcher* navigator);

    // Opens a screen for a view id; ids without an opener have no route.
    using ViewOpener = AppRoutes::ViewOpener;
    void setViewRoute(const QString& viewId, ViewOpener opener);

    // Runs an action whose manager lives in a library above this one; the
    // busy state is already on when it runs.
    using ActionHandler = AppRoutes::ActionHandler;
    void setActionHandler(const QString& actionId, ActionHandler handler);

    // The managers of the libraries above, handed to the shell's own managers.
    void setMapManager(IMapManager* manager);
    void setLegendManager(ILegendManager* manager);
    void setLayerSwitchManager(ILayerSwitchManager* manager);

    // The busy state: a flag, not a count.
    void setLoading(Event* event = nullptr);
    void setNotLoading(Event* event = nullptr);
    bool isLoading() const { return m_loading; }
    // Shows or hides the busy display (the navigator's state).
    using BusyDisplay = std::function<void(bool busy)>;
    void setBusyDisplay(BusyDisplay display) { m_busyDisplay = std::move(display); }

    // Launch with arguments, at start or while running; only the first is read.
    void invoke(const QStringList& arguments);
    const std::optional<ApplicationModel>& getInitialApplicationModel() const { return m_initialModel; }
    // The single-sign-on user and port of the last launch URI, kept for the login.
    const std::optional<LaunchUri>& launchUri() const { return m_launchUri; }

    // The toast text for an uncaught error, and the handler that shows it.
    static QString uncaughtErrorText(std::exception_ptr error);
    void onUncaughtError(std::exception_ptr error);

    bool loggedOnce() const { return m_loggedOnce; }
    // The map was built after the first login; true for the rest of the run.
    void setLoggedOnce() { m_loggedOnce = true; }
    // The next step after a login: the map the first time, else the functionalities.
    void onLoginFinished(Event* event = nullptr);
    bool canUseDocLauncher() const { return true; }
    void startDocLauncher(const QString& file);

    // What pushes the layer and analysis state to a new session before the
    // functionality tree of a later login (the extras manager's).
    void setLegendStatePusher(std::function<void()> pusher) { m_pushLegendState = std::move(pusher); }

    // Ends the run ("RESET_APP"); tests replace it.
    void setExitHandler(std::function<void()> handler) { m_exit = std::move(handler); }

    ApplicationPersistor* applicationPersistor() const;
    FilePersistor* filePersistor() const;
    UserPersistor* userPersistor() const;

    // Held objects.
    ApplicationManager* applicationManager = nullptr;
    ApplicationTheme* applicationTheme = nullptr;
    SyncManagerBase* syncManager = nullptr;
    CommandManager* commandManager = nullptr;
    ToolManager* toolManager = nullptr;
    InfoSheetPersistorManager* infoSheetPersistorManager = nullptr;
    POIPersistorMaster* poiPersistorMaster = nullptr;
    AllInOneTool* allInOneTool = nullptr;
    LongPressInfoTool* longPressInfoTool = nullptr;
    PointTool* pointTool = nullptr;
    LineStringTool* lineStringTool = nullptr;
    PolygonTool* polygonTool = nullptr;
    PanAndPinchMappingTool* panAndPinchMappingTool = nullptr;
    ApplicationPersistorMaster* applicationPersistorMaster = nullptr;
    // Where the login screen remembers the password; tests put their own.
    ICredentialStore* credentialStore = nullptr;

    // Not built yet: null until their subsystems land.
    AnalysisManagerBase* analysisManager = nullptr;
    ClickMapToolHandler* clickMapToolHandler = nullptr;
    ExtrasManager* extrasManager = nullptr;
    FicheInfoDataParserBase* ficheInfoDataParser = nullptr;
    FicheInfoFactory* ficheInfoFactory = nullptr;
    IFicheInfoManager* ficheInfoManager = nullptr;
    GeocodingManagerBase* geocodingManager = nullptr;
    GeolocationManager* geolocationManager = nullptr;
    InfoBubbleFactory* infoBubbleFactory = nullptr;
    InfoBubbleManager* infoBubbleManager = nullptr;
    LayerPersistorManager* layerPersistorManager = nullptr;
    ILayerSwitchManager* layerSwitchManager = nullptr;
    ILegendManager* legendManager = nullptr;
    LoginManager* loginManager = nullptr;
    MainResultsController* mainResultsController = nullptr;
    IMapManager* mapManager = nullptr;
    MarkerFactory* markerFactory = nullptr;
    MarkerManagerFactory* markerManagerFactory = nullptr;
    IModifGeomManager* modifGeomManager = nullptr;
    ModifGeomPersistorManager* modifGeomPersistorManager = nullptr;
    MultiMarkerManager* multiMarkerManager = nullptr;
    MultiSuggestCacheManager* multiSuggestCacheManager = nullptr;
    ITextSearchManager* multiSuggestManager = nullptr;
    OfflineDataManager* offlineDataManager = nullptr;
    OfflineDataMarkerManager* offlineDataMarkerManager = nullptr;
    OfflineSyncManager* offlineSyncManager = nullptr;
    PlanInteractifManagerBase* planInteractifManager = nullptr;
    PluginManager* pluginManager = nullptr;
    IProxSearchManager* proxSearchManager = nullptr;
    SelectionLayerPersistorManager* selectionLayerPersistorManager = nullptr;
    MultimediaPersistor* multimediaPersistor = nullptr;

private:
    // The routes run the login, plugin and functionality steps held here.
    friend class AppRoutes;

    void onLock(Event& event) { setLoading(&event); }
    void onRelease(Event& event) { setNotLoading(&event); }
    void loadPlugins();
    void onPluginPreloadFinished(PluginEvent& event);
    void createPlanInteractifManager();
    void getOrvikFunctionalities();
    void pushCurrentLegendState();
    void onOrvikFunctionalities(Event& event);
    void createLoginManager();
    bool executeLoginAction(const QString& actionId);
    void onLoginManagerFinished(Event& event) { onLoginFinished(&event); }
    void giveLaunchToLogin(const LaunchUri& launch);
    void createExtrasManagers();

    std::unique_ptr<AppRoutes> m_routes;
    BusyDisplay m_busyDisplay;
    std::function<void()> m_exit;
    std::function<void()> m_pushLegendState;
    std::optional<ApplicationModel> m_initialModel;
    std::optional<LaunchUri> m_launchUri;
    QStringList m_pendingArguments;
    bool m_initialized = false;
    bool m_loading = false;
    bool m_loggedOnce = false;
};
