/*
 * Registers the plugin kinds of this library under their host keys, then gives the offline sync
 * manager its way to the photos. The kinds are only described here, and the host creates the
 * plugins from them.
 */
#include "plugins/PluginsInstaller.h"

#include "plugins/multimedia/MultimediaBrowserDBPlugin.h"
#include "plugins/multimedia/MultimediaBrowserPlugin.h"
#include "plugins/multimedia/OfflineMultimedia.h"
#include "plugins/PresentedInfoPlugin.h"
#include "plugins/TolmerTraficPlugin.h"

#include "app/shell/OrvikMobileGP.h"
#include "app/plugins/PluginManager.h"
#include "offline/OfflineSyncManager.h"

namespace {

void installPresentedInfo(PluginManagerBase& host)
{
    host.registerKind(PluginManagerBase::PRESENTED_INFO, PresentedInfoPlugin::kind());
}

void installMultimedia(PluginManagerBase& host, OrvikMobileGP& application)
{
    host.registerKind(PluginManagerBase::MULTIMEDIA_BROWSER, MultimediaBrowserPlugin::kind(&application));
    host.registerKind(PluginManagerBase::MULTIMEDIA_BROWSER_DB, MultimediaBrowserDBPlugin::kind(&application));
}

void installMapRefresh(PluginManagerBase& host)
{
    host.registerKind(PluginManagerBase::TOLMER_TRAFIC, TolmerTraficPlugin::kind());
}

} // namespace

// A multimedia side already set on the sync manager is kept, so a second call does not replace it.
// A new one is owned by the application.
void PluginsInstaller::install(OrvikMobileGP& application)
{
    // Without a plugin manager nothing is installed, the photo access included.
    if (!application.pluginManager)
        return;
    installPresentedInfo(*application.pluginManager);
    installMultimedia(*application.pluginManager, application);
    installMapRefresh(*application.pluginManager);
    // The sending of pending edits reaches the photos through it.
    if (application.offlineSyncManager && !application.offlineSyncManager->multimedia())
        application.offlineSyncManager->setMultimedia(new OfflineMultimedia(application, &application));
}
