#pragma once

#include "mapcore/geo/MapExtent.h"
#include "mapcore/layers/MapLayerFactory.h"

#include <memory>

// The factory of the vector layers, one per creation.
class VectorLayerFactory : public MapLayerFactory {
public:

    static std::unique_ptr<VectorLayerFactory> createFactory() { return std::make_unique<VectorLayerFactory>(); }

    // None for a type outside the vector types (logged, "errorInitializing").
    IMapLayer* createMapLayer(MapContainer* container, const QString& mapType, const MapTypeOptions& options,
                              IRequestHandler* requestHandler) override;
    // The extent with the same centre, widened along one axis to the map's proportions.
    MapExtent getConstrainedExtent(const MapExtent& extent) const;
};
