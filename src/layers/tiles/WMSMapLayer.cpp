/*
 * Builds a tile layer around a WMS provider made from the container and options; the provider is
 * handed to the base class, and the tiling is inherited.
 */
#include "layers/tiles/WMSMapLayer.h"

#include "layers/providers/WMSServerProvider.h"
#include "mapcore/view/MapContainer.h"

WMSMapLayer::WMSMapLayer(MapContainer* container, double width, double height, const MapTypeOptions& options,
                         const std::optional<MapExtent>& extent)
    : TileLayer(container, width, height, std::make_unique<WMSServerProvider>(container, options), extent)
{
}

WMSMapLayer::~WMSMapLayer() = default;
