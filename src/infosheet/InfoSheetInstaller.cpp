#include "infosheet/InfoSheetInstaller.h"

#include "app/ContextConstants.h"
#include "app/MobileConstants.h"
#include "app/NavigationEvent.h"
#include "app/OrvikMobileGP.h"
#include "app/ViewNavigator.h"
#include "infosheet/FicheInfo.h"
#include "infosheet/InfoSheetView.h"
#include "protocol/DebugLogger.h"

namespace {

// The sheet screen, pushed anew for every request: the request's parameters,
// or "NEW_VIEW", become its context.
void installInfoSheetView(OrvikMobileGP& application)
{
    FicheInfo::setDefaultNavigator([&application] { return application.navigator(); });
    QObject::connect(&application, &QObject::destroyed, [] { FicheInfo::setDefaultNavigator({}); });
    application.setViewRoute(MobileConstants::INFOSHEET_VIEW, [&application](const NavigationEvent& e) {
        ViewNavigator* navigator = application.viewNavigator();
        if (!navigator) {
            DebugLogger::error(QStringLiteral("Aucun écran pour afficher la fiche info"), &application,
                               QStringLiteral("onGoToView"));
            return;
        }
        InfoSheetView::Services services;
        services.ficheInfoManager = [&application] { return application.ficheInfoManager; };
        services.applicationTheme = [&application] { return application.applicationTheme; };
        QVariant context = e.params().isValid() ? e.params() : QVariant(ContextConstants::NEW_VIEW);
        navigator->pushView(std::make_unique<InfoSheetView>(std::move(services), std::move(context)), e.data());
    });
}

} // namespace

void InfoSheetInstaller::install(OrvikMobileGP& application)
{
    installInfoSheetView(application);
}
