/*
 * Turns a map type name into a vector layer and registers it with the map container. Creation
 * first fits the optional initial extent to the map's proportions, then reads back the container's
 * extent and passes it to the layer's constructor. Only a recognised type goes on to set the
 * linear projection and be announced; any other is logged, reported through onErrorInitializing()
 * and gives null.
 */
#include "mapcore/vector/VectorLayerFactory.h"

#include "mapcore/vector/BasicAnalysisVectorLayer.h"
#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapType.h"
#include "mapcore/vector/ToolTipVectorLayer.h"
#include "mapcore/vector/WFSVectorLayer.h"
#include "protocol/log/DebugLogger.h"

#include <cmath>

// The axis needing more map units per pixel sets the scale r, and both sides are rebuilt from it
// around the centre. On a 320 by 240 map, an extent 320 wide and 480 high gives r = max(1, 2) = 2,
// so it becomes 640 by 480. Without a container, 320 by 240 is the assumed size.
MapExtent VectorLayerFactory::getConstrainedExtent(const MapExtent& extent) const
{
    MapContainer* container = getMapContainer();
    const QList<double> size = container ? container->getSize() : QList<double>{320, 240};
    const double w = size[0];
    const double h = size[1];
    const double dx = std::abs(extent.east - extent.west);
    const double dy = std::abs(extent.north - extent.south);
    const double r = std::max(dx / w, dy / h);
    const double cx = extent.west + dx / 2;
    const double cy = extent.south + dy / 2;
    return MapExtent(cy + r * h / 2, cy - r * h / 2, cx + r * w / 2, cx - r * w / 2);
}

IMapLayer* VectorLayerFactory::createMapLayer(MapContainer* container, const QString& mapType,
                                              const MapTypeOptions& options, IRequestHandler* requestHandler)
{
    if (!m_container)
        m_container = container;
    DebugLogger::debug(QStringLiteral("Création du layer, type de layer: ") + mapType, "VectorLayerFactory",
                       "createMapLayer");
    DebugLogger::debug(QStringLiteral("Création du layer, options passées: ") + options.toString(),
                       "VectorLayerFactory", "createMapLayer");
    if (!container)
        return nullptr;

    const bool drawing = mapType == MapType::DRAW_VECTOR || mapType == MapType::DRAW_VECTOR_SNAP;
    const QVariant initial = options.getValue(MapTypeOptions::INITIALEXTENT);
    // Without a usable initial extent the map stays where it is.
    if (initial.canConvert<MapExtent>()) {
        const MapExtent fitted = getConstrainedExtent(initial.value<MapExtent>());
        // Drawing layers never move the map.
        if (!drawing)
            container->setExtentFromMap(fitted);
    }
    // Read after the possible move above, so the layer starts from the container's resulting
    // extent rather than the requested one.
    const std::optional<MapExtent> extent = container->getExtent();

    VectorLayer* layer = nullptr;
    if (mapType == MapType::BASIC_VECTOR)
        layer = new BasicVectorLayer(container, options, extent, requestHandler);
    else if (mapType == MapType::TOOLTIP_VECTOR)
        layer = new ToolTipVectorLayer(container, options, extent, requestHandler);
    else if (drawing)
        layer = new DrawVectorLayer(container, options, extent, requestHandler);
    else if (mapType == MapType::WFS_LAYER)
        layer = new WFSVectorLayer(container, options, extent, requestHandler);
    else if (mapType == MapType::BASIC_ANALYSIS_VECTOR)
        layer = new BasicAnalysisVectorLayer(container, options, extent, requestHandler);

    if (!layer) {
        DebugLogger::error(UNKNOWN_TYPE + mapType, "VectorLayerFactory", "createMapLayer");
        onErrorInitializing();
        return nullptr;
    }
    container->setIsLinearProjection(true);

    announceLayer(container, layer, options);
    return layer;
}
