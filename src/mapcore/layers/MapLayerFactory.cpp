#include "mapcore/layers/MapLayerFactory.h"

#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/log/DebugLogger.h"

IMapLayer* MapLayerFactory::createNewMapLayer(MapContainer* container, const QString& mapType,
                                              const MapTypeOptions& options, IRequestHandler* requestHandler)
{
    m_mapType = mapType;
    m_options = options;
    m_container = container;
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
    return nullptr;
}

void MapLayerFactory::onErrorInitializing(Event*)
{
    if (MapContainer* container = m_container.data()) {
        MapEvent event(MapEvent::ERROR_INITIALIZING);
        container->dispatchEvent(event);
    }
}

void MapLayerFactory::announceLayer(MapContainer* container, IMapLayer* layer, const MapTypeOptions& options)
{
    const QVariant opacity = options.getValue(MapTypeOptions::OPACITY);
    if (opacity.isValid())
        layer->setOpacity(opacity.toDouble());
    layer->setId(options.getValue(MapTypeOptions::MAPID).toString());

    QVariantList values{QVariant::fromValue<IMapLayer*>(layer)};
    const QVariant index = options.getValue(MapTypeOptions::INDEX);
    if (index.isValid())
        values << index.toString();
    MapEvent initialized(MapEvent::INITIALIZED, values);
    container->dispatchEvent(initialized);
}

MapContainer* MapLayerFactory::getMapContainer() const
{
    return m_container.data();
}
