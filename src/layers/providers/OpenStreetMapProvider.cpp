/*
 * Turns a grid coordinate into a single PNG tile address, passing it through sourceCoordinate
 * first.
 */
#include "layers/providers/OpenStreetMapProvider.h"

#include "mapcore/layers/MapType.h"
#include "protocol/util/NumberUtils.h"

OpenStreetMapProvider::OpenStreetMapProvider(int minZoom, int maxZoom) : AbstractMapProvider(minZoom, maxZoom) {}

QString OpenStreetMapProvider::toString() const
{
    return MapType::OPENSTREETMAP;
}

std::optional<QStringList> OpenStreetMapProvider::getTileUrls(const Coordinate& coordinate)
{
    const Coordinate c = sourceCoordinate(coordinate);
    // The path order is zoom, column, row: zoom 3, column 5, row 2 ends in 3/5/2.png.
    return QStringList{TILE_ENDPOINT + NumberUtils::toText(c.zoom) + u'/' + NumberUtils::toText(c.column) + u'/'
                       + NumberUtils::toText(c.row) + QStringLiteral(".png")};
}
