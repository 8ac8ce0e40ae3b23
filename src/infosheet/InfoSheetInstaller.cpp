#include "infosheet/InfoSheetInstaller.h"

#include "infosheet/GeocodingEvent.h"
#include "infosheet/GeocodingManagerBase.h"
#include "infosheet/GeocodingView.h"

#include "app/ActionEvent.h"
#include "app/ExtrasManager.h"
#include "app/IMapManager.h"
#include "app/IModifGeomManager.h"
#include "app/MobileConstants.h"
#include "app/NavigationEvent.h"
#include "app/OrvikMobileGP.h"
#include "app/ViewNavigator.h"
#include "map/ModifGeomEvent.h"
#include "protocol/DebugLogger.h"

#include <memory>

namespace {

// The geocoding manager with its form screen and the validation of the form.
void installGeocoding(OrvikMobileGP& application)
{
    auto* manager = new GeocodingManagerBase(&application);
    manager->setExtrasManager(application.extrasManager);
    manager->setFicheInfoManager(application.ficheInfoManager);
    manager->setMapManager(application.mapManager);
    manager->setNavigator(application.navigator());
    application.geocodingManager = manager;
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
        void drop(GeocodingManagerBase* manager)
        {
            manager->removeEventListener(GeocodingEvent::GEOCODING_ELEMENTS_VALID_EDITION, std::exchange(valid, {}));
            manager->removeEventListener(GeocodingEvent::GEOCODING_ELEMENTS_ERROR_EDITION, std::exchange(error, {}));
        }
    };
    auto outcome = std::make_shared<Outcome>();
    application.setActionHandler(MobileConstants::VALID_CURRENT_GEOCODING, [&application, manager,
                                                                             outcome](ActionEvent&) {
        outcome->drop(manager);
        outcome->valid = manager->addEventListener(
            GeocodingEvent::GEOCODING_ELEMENTS_VALID_EDITION, manager, [&application, manager, outcome](Event&) {
                outcome->drop(manager);
                NavigationEvent map(NavigationEvent::GO_TO_VIEW, MobileConstants::MAP_VIEW);
                application.navigator()->dispatchEvent(map);
                if (application.mapManager)
                    application.mapManager->resetExtent();
                application.setNotLoading();
            });
        outcome->error = manager->addEventListener(GeocodingEvent::GEOCODING_ELEMENTS_ERROR_EDITION, manager,
                                                   [&application, manager, outcome](Event&) {
                                                       outcome->drop(manager);
                                                       application.setNotLoading();
                                                   });
        manager->validateCurrentGeocoding();
    });
}

}

void InfoSheetInstaller::install(OrvikMobileGP& application)
{
    installGeocoding(application);
}
