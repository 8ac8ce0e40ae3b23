/*
 * Wires the information sheets into a running application in three independent steps: the manager
 * with its factory, the route that pushes the sheet screen, and the launcher behind link rows. The
 * objects are published on the application, while the route and the static hooks keep lambdas that
 * hold the application by reference and read its members when they run. The static hooks are
 * therefore emptied when the application is destroyed.
 */
#include "infosheet/InfoSheetInstaller.h"

#include "app/ApplicationManager.h"
#include "app/ContextConstants.h"
#include "app/MobileConstants.h"
#include "app/NavigationEvent.h"
#include "app/OrvikMobileGP.h"
#include "app/PluginManager.h"
#include "app/ViewNavigator.h"
#include "infosheet/FicheInfo.h"
#include "infosheet/FicheInfoFactory.h"
#include "infosheet/FicheInfoManager.h"
#include "infosheet/InfoSheetView.h"
#include "infosheet/UIFicheInfoRowWithHTMLLink.h"
#include "map/InfoBubbleManager.h"
#include "protocol/DebugLogger.h"

namespace {

// The one sheet manager of the run and its view factory; the bubbles and the
// plugins reach sheets through it.
void installFicheInfoManager(OrvikMobileGP& application)
{
    auto* manager = new FicheInfoManager(&application);
    manager->setApplicationManager(application.applicationManager);
    manager->setPluginManager(application.pluginManager);
    manager->setApplicationTheme(application.applicationTheme);
    manager->setInfoSheetPersistorManager(application.infoSheetPersistorManager);
    manager->setModifGeomPersistorManager(application.modifGeomPersistorManager);
    auto* factory = new FicheInfoFactory();
    manager->setFicheInfoFactory(factory);
    // The factory is no QObject: it goes with the manager.
    QObject::connect(manager, &QObject::destroyed, [factory] { delete factory; });
    application.ficheInfoFactory = factory;
    application.ficheInfoManager = manager;
    // The plugin and bubble managers are optional, but they learn of the sheet manager only here,
    // so they must be set on the application before the install runs.
    if (application.pluginManager)
        application.pluginManager->setFicheInfoManager(manager);
    if (application.infoBubbleManager)
        application.infoBubbleManager->setFicheInfoManager(manager);
}

// The sheet screen, pushed anew for every request: the request's parameters,
// or "NEW_VIEW", become its context.
void installInfoSheetView(OrvikMobileGP& application)
{
    // The hook asks for the navigator at each use, so one set or replaced after the install is
    // still found.
    FicheInfo::setDefaultNavigator([&application] { return application.navigator(); });
    // The hook is static and can outlive the application it refers to; without this reset a later
    // call would go through a dangling reference.
    QObject::connect(&application, &QObject::destroyed, [] { FicheInfo::setDefaultNavigator({}); });
    application.setViewRoute(MobileConstants::INFOSHEET_VIEW, [&application](const NavigationEvent& e) {
        ViewNavigator* navigator = application.viewNavigator();
        if (!navigator) {
            DebugLogger::error(QStringLiteral("Aucun écran pour afficher la fiche info"), &application,
                               QStringLiteral("onGoToView"));
            return;
        }
        InfoSheetView::Services services;
        // Services are getters rather than pointers, so the view gets the manager and the theme
        // current at the time it asks.
        services.ficheInfoManager = [&application] { return application.ficheInfoManager; };
        services.applicationTheme = [&application] { return application.applicationTheme; };
        QVariant context = e.params().isValid() ? e.params() : QVariant(ContextConstants::NEW_VIEW);
        navigator->pushView(std::make_unique<InfoSheetView>(std::move(services), std::move(context)), e.data());
    });
}

// Link rows open local files with the application's document launcher.
void installLinkRow(OrvikMobileGP& application)
{
    // The permission is asked at each opening; when it is refused the link does nothing and
    // nothing is logged.
    UIFicheInfoRowWithHTMLLink::setDocLauncher([&application](const QString& file) {
        if (application.canUseDocLauncher())
            application.startDocLauncher(file);
    });
    QObject::connect(&application, &QObject::destroyed, [] { UIFicheInfoRowWithHTMLLink::setDocLauncher({}); });
}

} // namespace

void InfoSheetInstaller::install(OrvikMobileGP& application)
{
    installFicheInfoManager(application);
    installInfoSheetView(application);
    installLinkRow(application);
}
