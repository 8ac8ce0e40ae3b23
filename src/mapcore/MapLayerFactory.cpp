/*
 * Builds a map layer in a chain where createNewMapLayer records the request, preloadMapLayer
 * stores the result of createMapLayer in m_layer, and that member is returned.
 */
#include "mapcore/MapLayerFactory.h"

#include "mapcore/MapContainer.h"
#include "mapcore/MapEvent.h"
#include "protocol/DebugLogger.h"

IMapLayer* MapLayerFactory::createNewMapLayer(MapContainer* container, const QString& mapType,
                                              const MapTypeOptions& options, IRequestHandler* requestHandler)
{
    m_mapType = mapType;
    m_options = options;
    m_container = container;
    // Drops any layer from an earlier call, so the caller gets null unless preloadMapLayer sets
    // m_layer before returning.
    m_layer = nullptr;
    preloadMapLayer(container, mapType, options, requestHandler);
    return m_layer;
}

void MapLayerFactory::preloadMapLayer(MapContainer* container, const QString& mapType, const MapTypeOptions& options,
                                      IRequestHandler* requestHandler)
{
    m_layer = createMapLayer(container, mapType, options, requestHandler);
}

IMapLayer* MapLayerFactory::createMapLayer(MapContainer*, const QString&, const MapTypeOptions&, IRequestHandler*)
{
    DebugLogger::error(ABSTRACT_METHOD, "MapLayerFactory", "createMapLayer");
    // This null ends up as createNewMapLayer's return value.
    return nullptr;
}

void MapLayerFactory::onErrorInitializing(Event*)
{
    // With no container to notify, the error event is skipped.
    if (MapContainer* container = m_container.data()) {
        MapEvent event(MapEvent::ERROR_INITIALIZING);
        container->dispatchEvent(event);
    }
}
