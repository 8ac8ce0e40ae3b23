#include "offline/OfflineInstaller.h"

#include "app/OrvikMobileGP.h"
#include "offline/OfflineDataManager.h"

namespace {

// One package download at a time for the whole run; the packages screen uses it.
void installOfflineDataManager(OrvikMobileGP& application)
{
    application.offlineDataManager = new OfflineDataManager(&application);
}

}

void OfflineInstaller::install(OrvikMobileGP& application)
{
    installOfflineDataManager(application);
}
