#include "plugins/PluginsInstaller.h"

#include "app/OrvikMobileGP.h"

void PluginsInstaller::install(OrvikMobileGP& application)
{
    Q_UNUSED(application);
}
