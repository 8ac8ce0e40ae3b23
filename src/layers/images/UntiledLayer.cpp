#include "layers/images/UntiledLayer.h"

#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"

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
