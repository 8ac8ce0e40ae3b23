/*
 * Gives one road tile per coordinate, applying sourceCoordinate before getZoomString, which does
 * not do so itself.
 */
#include "layers/providers/YahooRoadMapProvider.h"

#include "mapcore/layers/MapType.h"

YahooRoadMapProvider::YahooRoadMapProvider(int minZoom, int maxZoom) : YahooMapProvider(minZoom, maxZoom) {}

QString YahooRoadMapProvider::toString() const
{
    return MapType::YAHOO_ROAD;
}

std::optional<QStringList> YahooRoadMapProvider::getTileUrls(const Coordinate& coordinate)
{
    return QStringList{ROAD_ENDPOINT + QStringLiteral("?v=3.52&t=m") + getZoomString(sourceCoordinate(coordinate))};
}
