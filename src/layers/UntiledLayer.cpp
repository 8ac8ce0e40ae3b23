/*
 * Subscribes a layer to the map's pan events and, on destruction, removes its listeners if it
 * still has a container.
 */
#include "layers/UntiledLayer.h"

#include "mapcore/MapContainer.h"
#include "mapcore/MapEvent.h"

UntiledLayer::UntiledLayer(MapContainer* container) : MapLayer(container)
{
    if (container)
        container->addEventListener(MapEvent::PANNED, this, &UntiledLayer::onMapPanned);
}

UntiledLayer::~UntiledLayer()
{
    if (MapContainer* container = mapContainer())
        container->removeEventListenersOf(this);
}

void UntiledLayer::onMapPanned(MapEvent&) {}
