/*
 * Places the device-position marker as the base class does, then turns it by the number in its
 * result's text.
 */
#include "map/markers/GeolocationMarkerManager.h"

#include "map/markers/GeolocationMarker.h"

GeolocationMarkerManager::GeolocationMarkerManager(QObject* parent)
    : MarkerManager(parent)
{
    // Must follow the base constructor, which switches clustering on.
    setClustered(false);
}

void GeolocationMarkerManager::placeMarker(const IMarkerPtr& marker)
{
    MarkerManager::placeMarker(marker);
    auto* position = dynamic_cast<GeolocationMarker*>(marker.get());
    const SearchResultModelPtr result = marker->model().searchResult();
    // In these cases the rotation is left untouched.
    if (!position || !result || result->value().isEmpty() || result->value() == NO_HEADING)
        return;
    bool ok = false;
    const double heading = result->value().toDouble(&ok);
    if (ok)
        position->setRotation(90 - heading);
}
