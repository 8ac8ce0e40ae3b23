#pragma once

#include "mapcore/EventRenderer.h"

class IAnalysisVectorLayer;

// An event renderer meant for analysis layers.
class BasicAnalysisRenderer : public EventRenderer {
    Q_OBJECT
public:
    explicit BasicAnalysisRenderer(MapContainer* container) : EventRenderer(container) {}

    // The renderer's layer seen as an analysis layer, or none.
    IAnalysisVectorLayer* getParentLayerSubType() const;
};
