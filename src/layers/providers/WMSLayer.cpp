/*
 * Tells projections apart by exact, case-sensitive comparison with two known codes, so every other
 * spelling counts as linear and local.
 */
#include "layers/providers/WMSLayer.h"

#include "mapcore/geo/Projections.h"

bool WMSLayer::isLinear(const QString& srs)
{
    return srs != Projections::EPSG_900913;
}

bool WMSLayer::isLocalProjection(const QString& srs)
{
    return srs != Projections::EPSG_4326 && srs != Projections::EPSG_900913;
}

void WMSLayer::addSRS(const QString& srs)
{
    if (!_availableSRS.contains(srs))
        _availableSRS.append(srs);
}

// Stays empty when neither box has been set.
std::optional<MapExtent> WMSLayer::getBoundingBox(const QString& srs) const
{
    if (isLocalProjection(srs) || !_boundingBoxLatLon)
        return _boundingBox;
    return _boundingBoxLatLon;
}
