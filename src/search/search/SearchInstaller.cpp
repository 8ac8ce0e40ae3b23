#include "search/search/SearchInstaller.h"

#include "app/shell/ActionEvent.h"
#include "app/config/ApplicationTheme.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/menu/ExtrasManager.h"
#include "app/menu/ExtrasManagerBase.h"
#include "app/ports/IModifGeomManager.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/menu/PlanInteractifManagerBase.h"
#include "app/shell/ViewNavigator.h"
#include "infosheet/sheet/FicheInfoManagerBase.h"
#include "infosheet/rows/UIFicheInfoRowBase.h"
#include "map/build/ClickMapToolHandler.h"
#include "map/bubbles/InfoBubbleManager.h"
#include "map/bubbles/InfoBubbleManagerBase.h"
#include "map/build/MapManager.h"
#include "map/build/MapManagerBase.h"
#include "map/view/MapView.h"
#include "map/markers/MobileMarkerManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"
#include "search/position/ExternalGPSSensorManager.h"
#include "search/position/GeolocationManager.h"
#include "search/search/MainResultsController.h"
#include "search/search/MultiSuggestCacheManager.h"
#include "search/search/MultiSuggestManager.h"
#include "search/search/POIView.h"
#include "search/search/ProxSearchManager.h"
#include "search/search/ProxSearchModel.h"
#include "search/position/QtPositionSource.h"
#include "search/search/ResultControllerBase.h"
#include "search/search/ResultsView.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ImageSyncManager.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/POIPersistorMaster.h"
#include "storage/stores/SelectionLayerPersistorManager.h"

#include <QPointer>

namespace {

// The user's position: the device's sensor where QtPositioning has one, the
// external relay where the theme names its port. The map screen, the sheets'
// user-position fields and the results screen read it.
void installGeolocation(OrvikMobileGP& application)
{
    auto* manager = new GeolocationManager(QtPositionSource::create(), &application);
    manager->setMapManager(application.mapManager);
    manager->setMultiMarkerManager(application.multiMarkerManager);
    application.geolocationManager = manager;

    UIFicheInfoRowBase::setGeolocationManager(manager);
    QObject::connect(manager, &QObject::destroyed, [] { UIFicheInfoRowBase::setGeolocationManager(nullptr); });

    // Each theme naming a port gets a new reader; it closes the earlier one.
    auto relay = std::make_shared<QPointer<ExternalGPSSensorManager>>();
    CapabilitiesConfig::gpsRelayFactory = [&application, manager, relay](int port) {
        auto* reader = new ExternalGPSSensorManager(port, manager, &application);
        if (*relay)
            (*relay)->deleteLater();
        *relay = reader;
    };
    QObject::connect(manager, &QObject::destroyed, [] { CapabilitiesConfig::gpsRelayFactory = nullptr; });

    auto* map = dynamic_cast<MapManagerBase*>(application.mapManager);
    if (!map)
        return;
    // The map screen gives its widget to the map manager once created; a
    // screen made before this installation is given the manager at once.
    auto giveToMapView = [&application, manager, map] {
        ViewNavigator* navigator = application.viewNavigator();
        if (!navigator || !map->mapContainer())
            return;
        for (View* view : navigator->views())
            if (auto* mapView = dynamic_cast<MapView*>(view); mapView && mapView->mapContainer() == map->mapContainer())
                mapView->setGeolocationManager(manager);
    };
    map->addEventListener(MapManagerBase::MAP_CONTAINER_SET, manager, [giveToMapView](Event&) { giveToMapView(); });
    giveToMapView();
    map->addEventListener(IMapManager::MAP_BUILT, manager, [&application, manager](Event&) {
        const ApplicationTheme* theme = application.applicationTheme;
        const CapabilitiesConfig* capabilities = theme ? theme->capabilitiesConfig() : nullptr;
        if (capabilities && capabilities->geolocationStartup && manager->positionSource())
            manager->getGeolocation();
    });
}

// The results controller; map queries hand it their answers.
void installResults(OrvikMobileGP& application)
{
    auto* controller = new MainResultsController(&application);
    controller->setMapManager(dynamic_cast<MapManager*>(application.mapManager));
    controller->setMultiMarkerManager(application.multiMarkerManager);
    controller->setInfoBubbleManager(application.infoBubbleManager);
    controller->setNavigator(application.navigator());
    application.mainResultsController = controller;
    if (ClickMapToolHandler* handler = application.clickMapToolHandler) {
        handler->setMainResultController(controller);
        handler->setResultReader(std::make_unique<ResultControllerBase>());
    }
}

// The suggestions of the search field, after the results controller that
// their submits go to.
void installSuggestions(OrvikMobileGP& application)
{
    auto* cache = new MultiSuggestCacheManager(&application);
    auto* manager = new MultiSuggestManager(&application);
    manager->setMultiSuggestCacheManager(cache);
    manager->setMainResultController(application.mainResultsController);
    manager->setPOIPersistorMaster(application.poiPersistorMaster);
    // Read when a text is taken offline: the tree follows every login.
    manager->setProxSearchModelProvider([&application]() -> IProxSearchModel* {
        auto* prox = dynamic_cast<ProxSearchManagerBase*>(application.proxSearchManager);
        return prox ? prox->model() : nullptr;
    });
    application.multiSuggestCacheManager = cache;
    application.multiSuggestManager = manager;
    if (application.planInteractifManager)
        application.planInteractifManager->setTextSearchManager(manager);
}

// The screen stack of a window; none (logged) in a run without one.
ViewNavigator* screenStack(OrvikMobileGP& application, const QString& missingLog)
{
    ViewNavigator* navigator = application.viewNavigator();
    if (!navigator)
        DebugLogger::error(missingLog, &application, QStringLiteral("onGoToView"));
    return navigator;
}

// The results screen and the proximity-search screen, pushed anew for every
// request; the proximity-search screen shows the manager's tree when the
// request brings no entries.
void installSearchScreens(OrvikMobileGP& application)
{
    application.setViewRoute(MobileConstants::RESULTS_VIEW, [&application](const NavigationEvent& e) {
        ViewNavigator* navigator = screenStack(application, QStringLiteral("Aucun écran pour afficher les résultats"));
        if (!navigator)
            return;
        ResultsView::Services services;
        services.mainResultsController = application.mainResultsController;
        services.geolocationManager = application.geolocationManager;
        services.navigator = application.navigator();
        navigator->pushView(std::make_unique<ResultsView>(services), e.data());
    });
    application.setViewRoute(MobileConstants::POI_VIEW, [&application](const NavigationEvent& e) {
        ViewNavigator* navigator = screenStack(application, QStringLiteral("Aucun écran pour les recherches à proximité"));
        if (!navigator)
            return;
        POIView::Services services;
        services.proxSearchManager = dynamic_cast<ProxSearchManager*>(application.proxSearchManager);
        services.mainResultsController = application.mainResultsController;
        services.poiPersistorMaster = application.poiPersistorMaster;
        QVariant entries = e.data();
        if (!entries.isValid() && services.proxSearchManager && services.proxSearchManager->model())
            entries = QVariant::fromValue(services.proxSearchManager->model()->proxMenuItems());
        navigator->pushView(std::make_unique<POIView>(services), entries);
    });
}

// The proximity searches of the run, handed to everything that shows,
// switches or resets them, and the start-up searches once the map is built.
void installProxSearches(OrvikMobileGP& application)
{
    auto* manager = new ProxSearchManager(&application);
    manager->setMapManager(dynamic_cast<MapManagerBase*>(application.mapManager));
    manager->setMultiMarkerManager(application.multiMarkerManager);
    manager->setExtrasManager(application.extrasManager);
    manager->setPoiPersistorMaster(application.poiPersistorMaster);
    manager->setModifGeomPersistorManager(application.modifGeomPersistorManager);
    if (application.modifGeomManager)
        manager->setModifGeomManager(application.modifGeomManager->eventSource());
    application.proxSearchManager = manager;

    MobileMarkerManager::setProxSearchManager(manager);
    ImageSyncManager::setProxSearchSource(manager);
    QObject::connect(manager, &QObject::destroyed, [] {
        MobileMarkerManager::setProxSearchManager(nullptr);
        ImageSyncManager::setProxSearchSource(nullptr);
    });
    if (application.multiMarkerManager)
        application.multiMarkerManager->setProxSearchManager(manager);
    if (application.planInteractifManager)
        application.planInteractifManager->setProxSearchManager(manager);
    if (application.selectionLayerPersistorManager)
        application.selectionLayerPersistorManager->setProxSearchManager(manager);
    if (auto* sheets = dynamic_cast<FicheInfoManagerBase*>(application.ficheInfoManager))
        sheets->setProxSearchManager(manager);

    application.setActionHandler(MobileConstants::LAUNCH_STARTUP_PROX_SEARCH, [&application, manager](ActionEvent&) {
        manager->tryLaunchStartupProxSearches();
        // Online the busy state ends with the next answer; with nothing
        // queued there is none to wait for.
        if (ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE
            || RequestManager::getInstance()->requestsLeft() == 0)
            application.setNotLoading();
    });
}

} // namespace

void SearchInstaller::install(OrvikMobileGP& application)
{
    installGeolocation(application);
    installResults(application);
    installProxSearches(application);
    installSuggestions(application);
    installSearchScreens(application);
}
