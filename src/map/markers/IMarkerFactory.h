#pragma once

#include "map/markers/IMarker.h"

class IMarkerManager;

// Makes the markers of the managers whose markers are display objects.
class IMarkerFactory {
public:
    virtual ~IMarkerFactory() = default;
    // A new marker for that manager; none when it cannot make one.
    virtual IMarkerPtr getMarker(IMarkerManager* markerManager) = 0;
};
