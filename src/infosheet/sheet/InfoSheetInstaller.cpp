/*
 * Builds the sheet and geocoding services once and stores the managers on the application object,
 * where the bubbles, the plugins and the screens find them. A navigation request for a sheet or a
 * geocoding form then runs the route registered here, which pushes a new screen carrying the
 * event's data. The sheet manager is created first because the geocoding setup reads it back from
 * the application object. The callbacks hold a reference to the application, and the two kept in
 * static setters are cleared when the application is destroyed.
 */
#include "infosheet/sheet/InfoSheetInstaller.h"

#include "app/shell/ActionEvent.h"
#include "app/shell/ApplicationManager.h"
#include "app/ports/ContextConstants.h"
#include "app/menu/ExtrasManager.h"
#include "app/ports/IMapManager.h"
#include "app/ports/IModifGeomManager.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/plugins/PluginManager.h"
#include "app/shell/ViewNavigator.h"
#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/FicheInfoFactory.h"
#include "infosheet/sheet/FicheInfoManager.h"
#include "infosheet/geocoding/GeocodingEvent.h"
#include "infosheet/geocoding/GeocodingManagerBase.h"
#include "infosheet/geocoding/GeocodingView.h"
#include "infosheet/sheet/InfoSheetView.h"
#include "infosheet/rows/UIFicheInfoRowWithHTMLLink.h"
#include "map/bubbles/InfoBubbleManager.h"
#include "map/editing/ModifGeomEvent.h"
#include "protocol/log/DebugLogger.h"

#include <memory>

namespace {

// The one sheet manager of the run and its view factory; the bubbles and the
// plugins reach sheets through it.
void installFicheInfoManager(OrvikMobileGP& application)
{
    // The application is the parent, so Qt deletes the manager with it.
    auto* manager = new FicheInfoManager(&application);
    manager->setApplicationManager(application.applicationManager);
    manager->setPluginManager(application.pluginManager);
    manager->setApplicationTheme(application.applicationTheme);
    manager->setInfoSheetPersistorManager(application.infoSheetPersistorManager);
    manager->setModifGeomPersistorManager(application.modifGeomPersistorManager);
    // QObject emits destroyed from its own destructor, after those of the derived classes have
    // run. The factory therefore still exists while the manager's destructors execute.
    auto* factory = new FicheInfoFactory();
    manager->setFicheInfoFactory(factory);
    // The factory is no QObject: it goes with the manager.
    QObject::connect(manager, &QObject::destroyed, [factory] { delete factory; });
    application.ficheInfoFactory = factory;
    application.ficheInfoManager = manager;
    // Both receivers are optional: without a plugin or bubble manager the sheets still work
    // through the application's pointer.
    if (application.pluginManager)
        application.pluginManager->setFicheInfoManager(manager);
    if (application.infoBubbleManager)
        application.infoBubbleManager->setFicheInfoManager(manager);
}

// The sheet screen, pushed anew for every request: the request's parameters,
// or "NEW_VIEW", become its context.
void installInfoSheetView(OrvikMobileGP& application)
{
    // The navigator is looked up at each call, not captured now, so a sheet gets the one the
    // application has at that moment.
    FicheInfo::setDefaultNavigator([&application] { return application.navigator(); });
    QObject::connect(&application, &QObject::destroyed, [] { FicheInfo::setDefaultNavigator({}); });
    application.setViewRoute(MobileConstants::INFOSHEET_VIEW, [&application](const NavigationEvent& e) {
        ViewNavigator* navigator = application.viewNavigator();
        if (!navigator) {
            DebugLogger::error(QStringLiteral("Aucun écran pour afficher la fiche info"), &application,
                               QStringLiteral("onGoToView"));
            return;
        }
        // Each service is a callback that reads the application's field when the screen asks, so a
        // manager set after this route was registered is still found. The openLink service stays
        // unset, which makes the screen open its links in the browser.
        InfoSheetView::Services services;
        services.ficheInfoManager = [&application] { return application.ficheInfoManager; };
        services.applicationTheme = [&application] { return application.applicationTheme; };
        services.proxSearchManager = [&application] { return application.proxSearchManager; };
        // The context goes on with the screen's own sheet request. The object to show is not in
        // it: that one travels in e.data().
        QVariant context = e.params().isValid() ? e.params() : QVariant(ContextConstants::NEW_VIEW);
        navigator->pushView(std::make_unique<InfoSheetView>(std::move(services), std::move(context)), e.data());
    });
}

// The geocoding manager with its form screen and the validation of the form.
void installGeocoding(OrvikMobileGP& application)
{
    auto* manager = new GeocodingManagerBase(&application);
    manager->setExtrasManager(application.extrasManager);
    // Needs the sheet manager already stored on the application; called before
    // installFicheInfoManager, this would hand over whatever the field held until then.
    manager->setFicheInfoManager(application.ficheInfoManager);
    manager->setMapManager(application.mapManager);
    manager->setNavigator(application.navigator());
    application.geocodingManager = manager;
    // The port type is not itself known as a dispatcher here, hence the cast. With no manager, or
    // one that dispatches no events, no listener is added and validated geometries do not reach
    // the geocoding manager.
    if (auto* edits = dynamic_cast<EventDispatcher*>(application.modifGeomManager))
        edits->addEventListener(ModifGeomEvent::ON_MODIF_GEOM_VALIDATED, manager,
                                &GeocodingManagerBase::onModifGeomValidated);

    application.setViewRoute(MobileConstants::GEOCODING_VIEW, [&application](const NavigationEvent& e) {
        ViewNavigator* navigator = application.viewNavigator();
        if (!navigator) {
            DebugLogger::error(QStringLiteral("Aucun écran pour le formulaire de géocodage"), &application,
                               QStringLiteral("onGoToView"));
            return;
        }
        navigator->pushView(std::make_unique<GeocodingView>(), e.data());
    });

    // The outcome of one validation; a validation whose answer never came is
    // replaced by the next one, so an outcome is acted on once.
    struct Outcome {
        ListenerId valid;
        ListenerId error;
        // Removes both listeners whichever outcome came, since the other one can no longer follow.
        // The exchange empties the stored ids, so a second drop does not reuse an old id.
        void drop(GeocodingManagerBase* manager)
        {
            manager->removeEventListener(GeocodingEvent::GEOCODING_ELEMENTS_VALID_EDITION, std::exchange(valid, {}));
            manager->removeEventListener(GeocodingEvent::GEOCODING_ELEMENTS_ERROR_EDITION, std::exchange(error, {}));
        }
    };
    // Shared by the action handler and the two listeners it adds, so that each of them can drop
    // the pair.
    auto outcome = std::make_shared<Outcome>();
    application.setActionHandler(MobileConstants::VALID_CURRENT_GEOCODING, [&application, manager,
                                                                             outcome](ActionEvent&) {
        // Clears the listeners of an earlier validation still waiting; otherwise one answer would
        // run both generations and navigate twice.
        outcome->drop(manager);
        outcome->valid = manager->addEventListener(
            GeocodingEvent::GEOCODING_ELEMENTS_VALID_EDITION, manager, [&application, manager, outcome](Event&) {
                outcome->drop(manager);
                // The map screen is requested first, then its extent is reset, and the loading
                // state ends last.
                NavigationEvent map(NavigationEvent::GO_TO_VIEW, MobileConstants::MAP_VIEW);
                application.navigator()->dispatchEvent(map);
                if (application.mapManager)
                    application.mapManager->resetExtent();
                application.setNotLoading();
            });
        // A refused validation ends the loading state without navigating, so the form stays on
        // screen.
        outcome->error = manager->addEventListener(GeocodingEvent::GEOCODING_ELEMENTS_ERROR_EDITION, manager,
                                                   [&application, manager, outcome](Event&) {
                                                       outcome->drop(manager);
                                                       application.setNotLoading();
                                                   });
        // Comes after both registrations, so an answer given during this very call still finds its
        // listener.
        manager->validateCurrentGeocoding();
    });
}

// Link rows open local files with the application's document launcher.
void installLinkRow(OrvikMobileGP& application)
{
    // A static setter serves all link rows. On a platform where the launcher cannot be used, the
    // request for a file is dropped without a message.
    UIFicheInfoRowWithHTMLLink::setDocLauncher([&application](const QString& file) {
        if (application.canUseDocLauncher())
            application.startDocLauncher(file);
    });
    QObject::connect(&application, &QObject::destroyed, [] { UIFicheInfoRowWithHTMLLink::setDocLauncher({}); });
}

} // namespace

void InfoSheetInstaller::install(OrvikMobileGP& application)
{
    // This step comes before installGeocoding, which reads application.ficheInfoManager.
    installFicheInfoManager(application);
    installInfoSheetView(application);
    installGeocoding(application);
    installLinkRow(application);
}
