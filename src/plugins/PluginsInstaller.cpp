#include "plugins/PluginsInstaller.h"

#include "plugins/PresentedInfoPlugin.h"
#include "plugins/TolmerTraficPlugin.h"

#include "app/OrvikMobileGP.h"
#include "app/PluginManager.h"

namespace {

void installPresentedInfo(PluginManagerBase& host)
{
    host.registerKind(PluginManagerBase::PRESENTED_INFO, PresentedInfoPlugin::kind());
}

void installMapRefresh(PluginManagerBase& host)
{
    host.registerKind(PluginManagerBase::TOLMER_TRAFIC, TolmerTraficPlugin::kind());
}

} // namespace

void PluginsInstaller::install(OrvikMobileGP& application)
{
    if (!application.pluginManager)
        return;
    installPresentedInfo(*application.pluginManager);
    installMapRefresh(*application.pluginManager);
}
