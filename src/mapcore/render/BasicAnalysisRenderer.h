#pragma once

#include "mapcore/render/EventRenderer.h"

class IAnalysisVectorLayer;

// An event renderer meant for analysis layers.
class BasicAnalysisRenderer : public EventRenderer {
    Q_OBJECT
public:
    explicit BasicAnalysisRenderer(IMapView* view) : EventRenderer(view) {}

    // The renderer's layer seen as an analysis layer, or none.
    IAnalysisVectorLayer* getParentLayerSubType() const;
};
