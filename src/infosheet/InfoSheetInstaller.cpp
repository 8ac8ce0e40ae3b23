#include "infosheet/InfoSheetInstaller.h"

#include "app/OrvikMobileGP.h"
#include "infosheet/UIFicheInfoRowWithHTMLLink.h"

namespace {

// Link rows open local files with the application's document launcher.
void installLinkRow(OrvikMobileGP& application)
{
    UIFicheInfoRowWithHTMLLink::setDocLauncher([&application](const QString& file) {
        if (application.canUseDocLauncher())
            application.startDocLauncher(file);
    });
    QObject::connect(&application, &QObject::destroyed, [] { UIFicheInfoRowWithHTMLLink::setDocLauncher({}); });
}

} // namespace

void InfoSheetInstaller::install(OrvikMobileGP& application)
{
    installLinkRow(application);
}
