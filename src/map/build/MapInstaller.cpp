/*
 * Connects the map to the application object: it makes the managers, puts them in the
 * application's fields, and registers handlers for two start-up actions and the map route.
 * Start-up is a chain of events. The GET_FIRST_EXTENT action asks for the extent, and
 * ON_FIRST_EXTENT then triggers GET_FUNCTIONALITIES; the LOAD_SERVICES action asks for the
 * services, and ON_MAP_BUILT then launches the proximity searches or ends the loading state. Later
 * install steps read managers that earlier ones stored in the application, so their order matters.
 * Plain factories and stores are released when the manager that uses them is destroyed.
 */
#include "map/build/MapInstaller.h"

#include "map/build/ClickMapToolHandler.h"

#include "app/shell/ActionEvent.h"
#include "app/menu/AnalysisManagerBase.h"
#include "app/shell/ApplicationManager.h"
#include "app/config/MainConfig.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/ports/IProxSearchManager.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/shell/ViewNavigator.h"
#include "map/build/IMapBuilder.h"
#include "map/bubbles/InfoBubbleFactory.h"
#include "map/bubbles/InfoBubbleManager.h"
#include "map/legend/LayerSwitchManagerBase.h"
#include "map/legend/LegendManager.h"
#include "map/build/MapManager.h"
#include "map/build/MapManagerEvent.h"
#include "map/view/MapView.h"
#include "map/markers/GeolocationMarkerManager.h"
#include "map/search/IMapProxSearchManager.h"
#include "map/markers/MarkerFactory.h"
#include "map/build/MapPersistorAdaptor.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/editing/ModifGeomManager.h"
#include "map/markers/MobileMarkerManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/markers/OfflineMarkerManager.h"
#include "map/markers/ResultsMarkerManager.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/log/DebugLogger.h"
#include "storage/stores/ModifGeomPersistorManager.h"

#include <QPointer>

#include <memory>

namespace {

// Runs `step` on the next `type` of the manager only.
void once(MapManager* manager, const QString& type, std::function<void()> step)
{
    // The id is known only once addEventListener() has returned, yet the listener needs it to
    // remove itself, so both sides share it through this pointer.
    auto id = std::make_shared<ListenerId>();
    *id = manager->addEventListener(type, manager, [manager, type, id, step](Event&) {
        // Removed before the step runs, so that a step leading to the same event again is not run
        // a second time by this listener.
        manager->removeEventListener(type, *id);
        step();
    });
}

void dispatchAction(OrvikMobileGP& application, const QString& actionId)
{
    ActionEvent action(ActionEvent::EXECUTE_ACTION, actionId);
    application.navigator()->dispatchEvent(action);
}

// The failure listener is added once, here, while each run of the two actions adds its own
// one-shot listener.
MapManager* installMapManager(OrvikMobileGP& application)
{
    auto* manager = new MapManager(&application, &application);
    manager->setCommandManager(application.commandManager);
    application.setMapManager(manager);
    // A start-up answer that cannot be replayed ends the chain behind its alert.
    manager->addEventListener(MapManager::START_FAILED, &application,
                              [&application](Event&) { application.setNotLoading(); });

    application.setActionHandler(MobileConstants::GET_FIRST_EXTENT, [&application, manager](ActionEvent&) {
        // The listener goes in before the request, so the answer cannot be missed even if a store
        // replays its copy before getFirstExtent() returns.
        once(manager, MapManagerEvent::ON_FIRST_EXTENT,
             [&application] { dispatchAction(application, MobileConstants::GET_FUNCTIONALITIES); });
        manager->getFirstExtent();
    });
    application.setActionHandler(MobileConstants::LOAD_SERVICES, [&application, manager](ActionEvent&) {
        // ON_MAP_BUILT is the last event of MapManagerBase::onMapBuilt(), so the request handler
        // and the first extent have been dealt with when this step runs.
        once(manager, MapManagerEvent::ON_MAP_BUILT, [&application, manager] {
            const MainConfig* config = application.applicationManager->mainConfig();
            const std::shared_ptr<ParamsConfig> params = config ? config->paramsConfig() : nullptr;
            // MapManagerBase::onMapBuilt() has just set this flag to true. The configured value
            // replaces it here, and a missing configuration counts as false.
            if (MapContainer* container = manager->mapContainer())
                container->setForceExtent(params && params->forceExtent);
            application.setLoggedOnce();
            // The start-up proximity searches come with their manager.
            if (application.proxSearchManager)
                dispatchAction(application, MobileConstants::LAUNCH_STARTUP_PROX_SEARCH);
            else
                application.setNotLoading();
        });
        manager->getServices();
    });
    return manager;
}

// The analysis manager and the two persistors are read from the application once, so they must be
// set before install() runs for the legend to receive them.
void installLegendManagers(OrvikMobileGP& application, MapManager* mapManager)
{
    auto* legend = new LegendManager(&application);
    legend->setMapManager(mapManager);
    legend->setAnalysisManager(application.analysisManager);
    legend->setLayerPersistorManager(application.layerPersistorManager);
    legend->setSelectionLayerPersistorManager(application.selectionLayerPersistorManager);
    application.setLegendManager(legend);

    auto* switcher = new LayerSwitchManagerBase(&application);
    switcher->setMapManager(mapManager);
    // The builder is looked up at each call because none exists until the services have been
    // handled. The QPointer covers a map manager that is destroyed first. Without a manager or a
    // builder the result is nullopt, which differs from an empty list.
    switcher->setGoogleMapTypes([manager = QPointer<MapManager>(mapManager)]() -> std::optional<QStringList> {
        IMapBuilder* builder = manager ? manager->mapBuilder() : nullptr;
        return builder ? builder->getGMapsLayers() : std::nullopt;
    });
    application.setLayerSwitchManager(switcher);
}

void installClickHandler(OrvikMobileGP& application, MapManager* mapManager)
{
    auto* handler = new ClickMapToolHandler(&application);
    handler->setMapManager(mapManager);
    application.clickMapToolHandler = handler;
}

// The marker registry and the factory of its sets, after the bubble manager;
// the map screen hands both the markers group.
void installMarkerRegistry(OrvikMobileGP& application, MapManager* mapManager)
{
    // The cast gives null both when the application has no proximity-search manager and when that
    // manager does not implement IMapProxSearchManager; the null is passed on as it is.
    auto* searches = dynamic_cast<IMapProxSearchManager*>(application.proxSearchManager);
    // Static state of the class, so it is set before the factory below can make any instance.
    MobileMarkerManager::setProxSearchManager(searches);

    auto* factory = new MarkerManagerFactory();
    factory->setMapManager(mapManager);
    factory->setInfoBubbleManager(application.infoBubbleManager);
    // Proximity-search sets take their search's icon and answer taps.
    factory->setBasicMarkerManager([] { return new MobileMarkerManager(); });
    // The three ids share a class but not an object: each call of the lambda makes a new set.
    for (const QString& id : {MultiMarkerManager::SEARCH_MARKER_MANAGER_ID,
                              MultiMarkerManager::ITINERAIRE_MARKER_MANAGER_ID,
                              MultiMarkerManager::GEOCODING_MARKER_MANAGER_ID})
        factory->setMarkerManagerClass(id, [] { return new ResultsMarkerManager(); });
    factory->setMarkerManagerClass(MultiMarkerManager::OFFLINE_MARKER_MANAGER_ID,
                                   [] { return new OfflineMarkerManager(); });
    factory->setMarkerManagerClass(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID,
                                   [] { return new GeolocationMarkerManager(); });
    application.markerManagerFactory = factory;
    // Only the device position is a display marker of its own.
    auto* markers = new MarkerFactory();
    application.markerFactory = markers;

    auto* registry = new MultiMarkerManager(&application);
    registry->setMarkerFactory(markers);
    registry->setMarkerManagerFactory(factory);
    registry->setProxSearchManager(searches);
    registry->setInfoBubbleManager(application.infoBubbleManager);
    registry->setMapManager(mapManager);
    application.multiMarkerManager = registry;
    // The factories are no QObjects: they go with the registry.
    QObject::connect(registry, &QObject::destroyed, [factory, markers] {
        // These are the bare pointers also stored in the application and the registry, so nothing
        // else may delete them, and the application's two fields must not be used once the
        // registry is gone.
        delete factory;
        delete markers;
    });
}

void installModifGeomManager(OrvikMobileGP& application, MapManager* mapManager)
{
    // The editable-layer stores follow the map's extent; made here when the
    // shell brought none, and they go with the edit manager.
    std::shared_ptr<ModifGeomPersistorManager> ownStores;
    std::shared_ptr<MapPersistorAdaptor> adaptor;
    // Stores brought by the shell are used as they are and not released here: ownStores and
    // adaptor then stay null, and the resets at the end do nothing.
    if (!application.modifGeomPersistorManager) {
        ownStores = std::make_shared<ModifGeomPersistorManager>();
        adaptor = std::make_shared<MapPersistorAdaptor>(mapManager);
        ownStores->setMapManager(adaptor.get());
        application.modifGeomPersistorManager = ownStores.get();
    }

    auto* manager = new ModifGeomManager(&application);
    manager->setMapManager(mapManager);
    manager->setMultiMarkerManager(application.multiMarkerManager);
    manager->setMarkerManagerFactory(application.markerManagerFactory);
    manager->setLoginManager(application.loginManager);
    manager->setNavigator(application.navigator());
    manager->setModifGeomPersistorManager(application.modifGeomPersistorManager);
    manager->setPoiPersistorMaster(application.poiPersistorMaster);
    application.modifGeomManager = manager;
    // The copies held by this lambda keep the stores and the adaptor alive after the function
    // returns. The stores were given a bare pointer to the adaptor, so they are released before
    // it.
    QObject::connect(manager, &QObject::destroyed, [ownStores, adaptor]() mutable {
        ownStores.reset();
        adaptor.reset();
    });
}

// The bubble manager and its factory; the map screen hands it the bubble group.
void installInfoBubbles(OrvikMobileGP& application, MapManager* mapManager)
{
    auto* factory = new InfoBubbleFactory(&application);
    auto* bubbles = new InfoBubbleManager(&application);
    bubbles->setInfoBubbleFactory(factory);
    bubbles->setMapManager(mapManager);
    bubbles->setCommandManager(application.commandManager);
    bubbles->setFicheInfoManager(application.ficheInfoManager);
    application.infoBubbleFactory = factory;
    application.infoBubbleManager = bubbles;
    // The factory is no QObject: it goes with the manager.
    QObject::connect(bubbles, &QObject::destroyed, [factory] { delete factory; });
}

void installMapView(OrvikMobileGP& application)
{
    // One map screen per run; it is brought back rather than made again.
    auto view = std::make_shared<QPointer<MapView>>();
    // Shared with the route's lambda, so it outlives this function, and each MapView the route
    // makes receives the same flag.
    auto asked = std::make_shared<bool>(false);
    application.setViewRoute(MobileConstants::MAP_VIEW, [&application, view, asked](const NavigationEvent& e) {
        ViewNavigator* navigator = application.viewNavigator();
        if (!navigator) {
            DebugLogger::error(QStringLiteral("Aucun écran pour afficher la carte"), &application,
                               QStringLiteral("onGoToView"));
            return;
        }
        // The view must both exist and still be on the navigator's stack to be brought back. The
        // views above it are popped until it is active: with the map under two other views, two
        // pops are enough. A popView() that returns false ends the loop, so a refused pop cannot
        // make it run forever.
        if (*view && navigator->views().contains(view->data())) {
            while (navigator->activeView() != view->data() && navigator->popView()) {
            }
            (*view)->setData(e.data());
            return;
        }
        *view = static_cast<MapView*>(navigator->pushView(std::make_unique<MapView>(application, asked), e.data()));
    });
}

}

// The marker registry reads application.infoBubbleManager, so the bubbles come before it. The edit
// manager reads multiMarkerManager and markerManagerFactory, so it comes after the registry. All
// but the map view take the map manager, which is therefore made first.
void MapInstaller::install(OrvikMobileGP& application)
{
    MapManager* mapManager = installMapManager(application);
    installInfoBubbles(application, mapManager);
    installLegendManagers(application, mapManager);
    installClickHandler(application, mapManager);
    installMarkerRegistry(application, mapManager);
    installModifGeomManager(application, mapManager);
    installMapView(application);
}
