/*
 * Puts the client together: install() runs the library installers in a fixed order, and start()
 * follows it with the application's start-up calls.
 */
#include "plugins/ClientAssembly.h"

#include "app/shell/OrvikMobileGP.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "map/build/MapInstaller.h"
#include "offline/OfflineInstaller.h"
#include "plugins/PluginsInstaller.h"
#include "search/search/SearchInstaller.h"

void ClientAssembly::install(OrvikMobileGP& application)
{
    MapInstaller::install(application);
    InfoSheetInstaller::install(application);
    SearchInstaller::install(application);
    OfflineInstaller::install(application);
    // PluginsInstaller skips its multimedia hookup while offlineSyncManager is null, so it must
    // run after whatever sets that.
    PluginsInstaller::install(application);
}

void ClientAssembly::start(OrvikMobileGP& application, const QStringList& arguments)
{
    install(application);
    application.initialize();
    application.invoke(arguments);
    application.applicationComplete();
}
