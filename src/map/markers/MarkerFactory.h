#pragma once

#include "map/markers/IMarkerFactory.h"

// Makes the display markers: a BasicResultMarker for a results set, a
// GeolocationMarker for the device-position set, a BasicMarker for any other.
class MarkerFactory : public IMarkerFactory {
public:
    IMarkerPtr getMarker(IMarkerManager* markerManager) override;
};
