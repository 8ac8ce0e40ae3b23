#include "plugins/PluginsInstaller.h"

#include "plugins/PresentedInfoPlugin.h"

#include "app/OrvikMobileGP.h"
#include "app/PluginManager.h"

namespace {

void installPresentedInfo(PluginManagerBase& host)
{
    host.registerKind(PluginManagerBase::PRESENTED_INFO, PresentedInfoPlugin::kind());
}

} // namespace

void PluginsInstaller::install(OrvikMobileGP& application)
{
    if (application.pluginManager)
        installPresentedInfo(*application.pluginManager);
}
