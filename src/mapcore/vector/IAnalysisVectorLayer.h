#pragma once

// Marks the analysis layers (which are map layers like any other; the mark adds
// no operation of its own).
class IAnalysisVectorLayer {
public:
    virtual ~IAnalysisVectorLayer() = default;
};
