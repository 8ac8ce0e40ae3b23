/*
 * Builds a tile layer whose provider is made from the given options, and lets the map snap an
 * extent to that provider's levels. getConstrainedExtent reaches the provider through
 * tileCacheProvider and gives no extent when the layer holds another kind.
 */
#include "layers/tiles/TileCacheLayer.h"

#include "layers/providers/TileCacheProvider.h"
#include "mapcore/view/MapContainer.h"

TileCacheLayer::TileCacheLayer(MapContainer* container, double width, double height, const MapTypeOptions& options,
                               const std::optional<MapExtent>& extent)
    : TileLayer(container, width, height, std::make_unique<TileCacheProvider>(container, options), extent)
{
}

TileCacheLayer::~TileCacheLayer() = default;

TileCacheProvider* TileCacheLayer::tileCacheProvider() const
{
    return dynamic_cast<TileCacheProvider*>(const_cast<TileCacheLayer*>(this)->getMapProvider());
}

std::optional<MapExtent> TileCacheLayer::getConstrainedExtent(const MapExtent& extent)
{
    if (TileCacheProvider* provider = tileCacheProvider())
        return provider->getConstrainedExtentFromExtent(extent);
    return std::nullopt;
}
