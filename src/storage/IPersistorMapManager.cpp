/*
 * Supplies overridable defaults, computed afresh at each call: the width from mapContainer(), the
 * density from ScreenDensity.
 */
#include "storage/IPersistorMapManager.h"

#include "mapcore/MapContainer.h"
#include "protocol/ScreenDensity.h"

double IPersistorMapManager::mapWidth() const
{
    const MapContainer* container = mapContainer();
    return container ? container->mapWidth() : 0;
}

int IPersistorMapManager::applicationDPI() const
{
    return ScreenDensity::current();
}
