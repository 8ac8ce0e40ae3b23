/*
 * Gives two addresses per coordinate, aerial picture first and road overlay second.
 */
#include "layers/providers/YahooHybridMapProvider.h"

#include "mapcore/layers/MapType.h"

YahooHybridMapProvider::YahooHybridMapProvider(int minZoom, int maxZoom) : YahooMapProvider(minZoom, maxZoom) {}

QString YahooHybridMapProvider::toString() const
{
    return MapType::YAHOO_HYBRID;
}

std::optional<QStringList> YahooHybridMapProvider::getTileUrls(const Coordinate& coordinate)
{
    // Only the overlay needs sourceCoordinate here, as aerialUrl already applies it.
    return QStringList{aerialUrl(coordinate), HYBRID_ENDPOINT + QStringLiteral("?v=2.2&t=h")
                                                  + getZoomString(sourceCoordinate(coordinate))};
}
