#include "infosheet/InfoSheetInstaller.h"

#include "app/ApplicationManager.h"
#include "app/OrvikMobileGP.h"
#include "app/PluginManager.h"
#include "infosheet/FicheInfoFactory.h"
#include "infosheet/FicheInfoManager.h"
#include "map/InfoBubbleManager.h"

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
    if (application.pluginManager)
        application.pluginManager->setFicheInfoManager(manager);
    if (application.infoBubbleManager)
        application.infoBubbleManager->setFicheInfoManager(manager);
}

} // namespace

void InfoSheetInstaller::install(OrvikMobileGP& application)
{
    installFicheInfoManager(application);
}
