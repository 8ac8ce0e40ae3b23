/*
 * Serves one aerial tile per coordinate; the coordinate is passed on untouched because aerialUrl
 * applies sourceCoordinate itself.
 */
#include "layers/providers/YahooAerialMapProvider.h"

#include "mapcore/layers/MapType.h"

YahooAerialMapProvider::YahooAerialMapProvider(int minZoom, int maxZoom) : YahooMapProvider(minZoom, maxZoom) {}

QString YahooAerialMapProvider::toString() const
{
    return MapType::YAHOO_AERIAL;
}

std::optional<QStringList> YahooAerialMapProvider::getTileUrls(const Coordinate& coordinate)
{
    return QStringList{aerialUrl(coordinate)};
}
