#pragma once

#include "layers/tiles/TileLayer.h"
#include "mapcore/layers/ITileCacheLayer.h"
#include "mapcore/layers/MapTypeOptions.h"

class TileCacheProvider;

// The TMS base map ("Serveur TileCache"): tiles of a tile service described by
// its descriptor, whose levels the map can snap any extent to.
class TileCacheLayer : public TileLayer, public ITileCacheLayer {
    Q_OBJECT
public:
    // The options carry the descriptor's entries (resolutions, origin, extent, URLs).
    TileCacheLayer(MapContainer* container, double width, double height, const MapTypeOptions& options,
                   const std::optional<MapExtent>& extent = std::nullopt);
    ~TileCacheLayer() override;

    // The extent of the closest level around the same centre, at the view's size.
    std::optional<MapExtent> getConstrainedExtent(const MapExtent& extent) override;

    TileCacheProvider* tileCacheProvider() const;
};
