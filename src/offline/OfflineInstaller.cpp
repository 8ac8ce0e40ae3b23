/*
 * Connects the offline screens and managers to the application object. Installing creates the
 * managers at once and registers, for each screen, a handler that builds a new view when
 * navigation asks for it. The handlers look up the navigator and the services at that moment,
 * whereas the marker and sync managers are given theirs during the install, so the application's
 * login, extras, marker and edit-storage managers must be set beforehand. Handlers keep a
 * reference to the application, which must outlive them.
 */
#include "offline/OfflineInstaller.h"

#include "app/menu/ExtrasManager.h"
#include "app/login/LoginManager.h"
#include "app/ports/IProxSearchManager.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/shell/ViewNavigator.h"
#include "offline/OfflineDataManager.h"
#include "offline/OfflineDataMarkerManager.h"
#include "offline/OfflineDatasView.h"
#include "offline/OfflineSettingsView.h"
#include "offline/OfflineSyncManager.h"
#include "offline/OfflineSyncView.h"
#include "offline/StorageManagementView.h"
#include "protocol/log/DebugLogger.h"

#include <memory>

namespace {

// One package download at a time for the whole run; the packages screen,
// made anew at every opening, works through it.
void installOfflineDatas(OrvikMobileGP& application)
{
    // Created here and not in the handler, so the successive packages screens share one manager
    // and a download does not depend on one of them staying open.
    application.offlineDataManager = new OfflineDataManager(&application);
    application.setViewRoute(MobileConstants::OFFLINE_DATAS_VIEW, [&application](const NavigationEvent& e) {
        ViewNavigator* navigator = application.viewNavigator();
        // Without a navigator the request is logged and dropped, and no view is made.
        if (!navigator) {
            DebugLogger::error(QStringLiteral("Aucun écran pour les données hors-ligne"), &application,
                               QStringLiteral("onGoToView"));
            return;
        }
        // The navigator receives ownership of the view, while the view merely borrows the manager.
        navigator->pushView(std::make_unique<OfflineDatasView>(application.offlineDataManager), e.data());
    });
}

// The local databases of the current work mode, emptied one or all at a time.
void installStorageManagement(OrvikMobileGP& application)
{
    application.setViewRoute(MobileConstants::STORAGE_MANAGEMENT_VIEW, [&application](const NavigationEvent& e) {
        ViewNavigator* navigator = application.viewNavigator();
        if (!navigator) {
            DebugLogger::error(QStringLiteral("Aucun écran pour la gestion des données"), &application,
                               QStringLiteral("onGoToView"));
            return;
        }
        // Filled at each opening, so the view gets the managers the application has at that time.
        // They are plain pointer copies: a later change in the application does not reach an open
        // view.
        StorageManagementView::Services services;
        services.poiPersistorMaster = application.poiPersistorMaster;
        services.infoSheetPersistorManager = application.infoSheetPersistorManager;
        navigator->pushView(std::make_unique<StorageManagementView>(services), e.data());
    });
}

// The markers of edits waiting to be sent, while geometry editing is offered.
void installOfflineDataMarkers(OrvikMobileGP& application)
{
    auto* markers = new OfflineDataMarkerManager(&application);
    markers->setMultiMarkerManager(application.multiMarkerManager);
    markers->setModifGeomPersistorManager(application.modifGeomPersistorManager);
    // Last of the three: from here on an extras event can activate the markers, and activation
    // needs the edit store and the marker registry in place.
    markers->setExtrasManager(application.extrasManager);
    application.offlineDataMarkerManager = markers;
}

// The offline questions at the first login and on network changes.
void installOfflineSync(OrvikMobileGP& application)
{
    auto* manager = new OfflineSyncManager(application, &application);
    // Read once, here: a login manager set on the application later would not reach the sync
    // manager.
    manager->setLoginManager(application.loginManager);
    application.offlineSyncManager = manager;
}

// What waits to be sent, with the sending of it.
void installOfflineSyncView(OrvikMobileGP& application)
{
    application.setViewRoute(MobileConstants::OFFLINE_SYNC_VIEW, [&application](const NavigationEvent& e) {
        ViewNavigator* navigator = application.viewNavigator();
        if (!navigator) {
            DebugLogger::error(QStringLiteral("Aucun écran pour les envois en attente"), &application,
                               QStringLiteral("onGoToView"));
            return;
        }
        OfflineSyncView::Services services;
        services.modifGeomPersistorManager = application.modifGeomPersistorManager;
        // Set by installOfflineSync. It is read when the screen opens, so the order of these two
        // installs does not matter.
        services.offlineSyncManager = application.offlineSyncManager;
        services.proxSearchManager = application.proxSearchManager;
        services.infoSheetPersistorManager = application.infoSheetPersistorManager;
        navigator->pushView(std::make_unique<OfflineSyncView>(services), e.data());
    });
}

// The switch between online and offline work.
void installOfflineSettings(OrvikMobileGP& application)
{
    application.setViewRoute(MobileConstants::OFFLINE_SETTINGS_VIEW, [&application](const NavigationEvent& e) {
        ViewNavigator* navigator = application.viewNavigator();
        if (!navigator) {
            DebugLogger::error(QStringLiteral("Aucun écran pour le travail hors-ligne"), &application,
                               QStringLiteral("onGoToView"));
            return;
        }
        OfflineSettingsView::Services services;
        // The search manager is looked up at each call and not copied like the services of the
        // other screens, so the reset does nothing while there is none.
        services.resetProximitySearches = [&application] {
            if (application.proxSearchManager)
                application.proxSearchManager->reset(true);
        };
        navigator->pushView(std::make_unique<OfflineSettingsView>(std::move(services)), e.data());
    });
}

}

// To be called once: another call would create a second marker manager on the same extras manager,
// and both would empty and fill the same marker group.
void OfflineInstaller::install(OrvikMobileGP& application)
{
    installOfflineSettings(application);
    installOfflineSync(application);
    installOfflineSyncView(application);
    installOfflineDataMarkers(application);
    installOfflineDatas(application);
    installStorageManagement(application);
}
