/*
 * Adds the analysis interface to the basic vector layer as a second base; the four constructor
 * arguments pass through unchanged, and listing, painting and events stay those of the basic
 * layer.
 */
#pragma once

#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/vector/IAnalysisVectorLayer.h"

// A plain vector layer marked as an analysis layer.
class BasicAnalysisVectorLayer : public BasicVectorLayer, public IAnalysisVectorLayer {
    Q_OBJECT
public:
    BasicAnalysisVectorLayer(IMapView* container, const MapTypeOptions& options,
                             const std::optional<MapExtent>& extent = std::nullopt,
                             IRequestHandler* requestHandler = nullptr)
        : BasicVectorLayer(container, options, extent, requestHandler)
    {
    }
};
