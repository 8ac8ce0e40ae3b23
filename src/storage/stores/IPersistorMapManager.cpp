/*
 * Supplies default answers that a map manager may override: the container's width and the density
 * class ScreenDensity reports.
 */
#include "storage/stores/IPersistorMapManager.h"

#include "mapcore/view/MapContainer.h"
#include "protocol/ui/ScreenDensity.h"

double IPersistorMapManager::mapWidth() const
{
    const MapContainer* container = mapContainer();
    return container ? container->mapWidth() : 0;
}

int IPersistorMapManager::applicationDPI() const
{
    return ScreenDensity::current();
}
