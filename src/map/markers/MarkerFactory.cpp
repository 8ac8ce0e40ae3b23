#include "map/markers/MarkerFactory.h"

#include "map/markers/BasicMarker.h"
#include "map/markers/BasicResultMarker.h"
#include "map/markers/GeolocationMarker.h"
#include "map/markers/GeolocationMarkerManager.h"

IMarkerPtr MarkerFactory::getMarker(IMarkerManager* markerManager)
{
    // The results sets paint their own markers; the class is named here only.
    if (markerManager && markerManager->inherits("ResultsMarkerManager"))
        return std::make_shared<BasicResultMarker>();
    if (dynamic_cast<GeolocationMarkerManager*>(markerManager))
        return std::make_shared<GeolocationMarker>();
    return std::make_shared<BasicMarker>();
}
