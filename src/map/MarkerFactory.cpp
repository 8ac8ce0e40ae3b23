#include "map/MarkerFactory.h"

#include "map/BasicMarker.h"
#include "map/BasicResultMarker.h"
#include "map/GeolocationMarker.h"
#include "map/GeolocationMarkerManager.h"

IMarkerPtr MarkerFactory::getMarker(IMarkerManager* markerManager)
{
    // The results sets paint their own markers; the class is named here only.
    if (markerManager && markerManager->inherits("ResultsMarkerManager"))
        return std::make_shared<BasicResultMarker>();
    if (dynamic_cast<GeolocationMarkerManager*>(markerManager))
        return std::make_shared<GeolocationMarker>();
    return std::make_shared<BasicMarker>();
}
