#pragma once

#include "mapcore/vector/BasicAnalysisVectorLayer.h"

// The analysis layer of the WFS layer kind.
class WFSVectorLayer : public BasicAnalysisVectorLayer {
    Q_OBJECT
public:
    using BasicAnalysisVectorLayer::BasicAnalysisVectorLayer;
};
