#pragma once

#include "mapcore/layers/MapLayerFactory.h"

#include <memory>

// Makes the layers that are not cut into tiles from a layer type name: the
// server picture, a WMS picture of the whole view and a fixed raster. The
// layer travels to the map in "mapInitialized"; an unknown type ends in
// "errorInitializing".
class UntiledLayerFactory : public MapLayerFactory {
public:

    static std::unique_ptr<UntiledLayerFactory> createFactory();

    // Always none: the layer is announced on the container.
    IMapLayer* createMapLayer(MapContainer* container, const QString& mapType, const MapTypeOptions& options,
                              IRequestHandler* requestHandler) override;
};
