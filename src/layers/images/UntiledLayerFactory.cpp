#include "layers/images/UntiledLayerFactory.h"

#include "layers/images/StaticRasterMapLayer.h"
#include "layers/images/VYServerImageLayer.h"
#include "layers/images/WMSImageLayer.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapType.h"
#include "protocol/log/DebugLogger.h"

std::unique_ptr<UntiledLayerFactory> UntiledLayerFactory::createFactory()
{
    return std::make_unique<UntiledLayerFactory>();
}

IMapLayer* UntiledLayerFactory::createMapLayer(MapContainer* container, const QString& mapType,
                                               const MapTypeOptions& options, IRequestHandler* requestHandler)
{
    DebugLogger::debug(QStringLiteral("Création du layer, type de layer: ") + mapType, "UntiledLayerFactory",
                       "createMapLayer");
    DebugLogger::debug(QStringLiteral("Création du layer, options passées: ") + options.toString(),
                       "UntiledLayerFactory", "createMapLayer");
    if (!container)
        return nullptr;

    const QVariant initial = options.getValue(MapTypeOptions::INITIALEXTENT);
    if (initial.canConvert<MapExtent>())
        container->setExtent(initial.value<MapExtent>());
    const MapExtent extent = container->getExtent();

    IMapLayer* layer = nullptr;
    if (mapType == MapType::STATIC_RASTER) {
        container->setIsLinearProjection(true);
        layer = new StaticRasterMapLayer(container, options);
    } else if (mapType == MapType::WMS_IMAGE) {
        container->setIsLinearProjection(true);
        layer = new WMSImageLayer(container, options, extent);
    } else if (mapType == MapType::VY_SERVER_IMAGE) {
        container->setIsLinearProjection(true);
        layer = new VYServerImageLayer(container, options, extent, requestHandler);
    }
    if (!layer) {
        DebugLogger::error(UNKNOWN_TYPE + mapType, "UntiledLayerFactory", "createMapLayer");
        onErrorInitializing();
        return nullptr;
    }
    announceLayer(container, layer, options);
    return nullptr;
}
