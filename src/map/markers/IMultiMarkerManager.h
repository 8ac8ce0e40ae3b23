#pragma once

#include "map/markers/IMarker.h"

class IMarkerManager;

// What the marker managers ask of the registry that holds them.
class IMultiMarkerManager {
public:
    virtual ~IMultiMarkerManager() = default;
    // A new marker from the registry's marker factory for that manager; none
    // (logged) without a factory.
    virtual IMarkerPtr getMarkerInstance(IMarkerManager* manager) = 0;
};
