#pragma once

#include "layers/tiles/TileLayer.h"
#include "mapcore/layers/IWMSMapLayer.h"
#include "mapcore/layers/MapTypeOptions.h"

// Tiles cut from a WMS server ("Serveur WMS"); it drops its tiles when the map
// receives its tile constraints.
class WMSMapLayer : public TileLayer, public IWMSMapLayer {
    Q_OBJECT
public:
    WMSMapLayer(MapContainer* container, double width, double height, const MapTypeOptions& options,
                const std::optional<MapExtent>& extent = std::nullopt);
    ~WMSMapLayer() override;
};
