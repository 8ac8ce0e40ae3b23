/*
 * Places and addresses the tiles of a pyramid given by the layer options. The constructor hands a
 * complete pyramid to the map container, where a WMS source built later can pick it up. Tile
 * addresses need the row as the service counts it, whereas coordinateLocation works on the grid's
 * own row, counted from the top; the two must not be mixed.
 */
#include "layers/providers/TileCacheProvider.h"

#include "mapcore/geo/LinearProjection.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapType.h"

#include <cmath>

namespace {
// Goes through a 64-bit integer because QString::number on a double keeps six significant digits:
// 1234567 would become 1.23457e+06 in the address.
QString integerText(double value)
{
    return QString::number(qint64(std::llround(value)));
}

// Replaces one occurrence at most; a text without the token stays as it is.
void replaceFirst(QString& text, QStringView token, const QString& value)
{
    const qsizetype at = text.indexOf(token);
    if (at >= 0)
        text.replace(at, token.size(), value);
}
}

TileCacheProvider::TileCacheProvider(MapContainer* container, const MapTypeOptions& options)
    : CustomTiledProviders(container, options)
{
    // The container gets the pyramid only when resolutions, origin and extent are all known.
    if (container && _zoomResolutions && _origin && _maxExtent)
        container->setConstraints(*_zoomResolutions, *_origin, *_maxExtent);
    const QString extension = options.getValue(MapTypeOptions::IMAGEFORMAT).toString();
    if (!extension.isEmpty())
        _extension = extension;
    setProjection(std::make_unique<LinearProjection>(
        20, Transformation(166886.05360752725, 0, 524288, 0, -166886.05360752725, 524288)));
    isLocalProjection = true;
}

QString TileCacheProvider::toString() const
{
    return MapType::TILECACHE_SERVER;
}

Coordinate TileCacheProvider::sourceCoordinateRow(const Coordinate& coordinate) const
{
    if (isGlobalProfile())
        return coordinate;
    // Flips the row within its level: with 8 rows, row 2 from the top is row 8 - 2 - 1 = 5 from
    // the bottom.
    return Coordinate(getNumTilesYAtLevel(int(coordinate.zoom)) - coordinate.row - 1, coordinate.column,
                      coordinate.zoom);
}

std::optional<QStringList> TileCacheProvider::getTileUrls(const Coordinate& coordinate)
{
    const Coordinate source = sourceCoordinateRow(coordinate);
    const int level = int(coordinate.zoom);
    const QString z = QString::number(level);
    const QString row = integerText(source.row);
    const QString column = integerText(source.column);
    if (_zoomUrls && level >= 0 && level < _zoomUrls->size()) {
        QString url = _zoomUrls->at(level);
        // A level address serves as a template only if it holds both {x} and {y}; {z} is optional,
        // since the list is already indexed by level. Otherwise the address is built from the base
        // URL.
        if (url.contains(QStringLiteral("{x}")) && url.contains(QStringLiteral("{y}"))) {
            replaceFirst(url, u"{z}", z);
            replaceFirst(url, u"{y}", row);
            replaceFirst(url, u"{x}", column);
            return QStringList{url};
        }
    }
    // The inverse profile swaps the last two parts: level 3, row 5, column 2 gives 3/5/2 instead
    // of 3/2/5.
    if (_profile == MapTypeOptions::PROFILE_INVERSE)
        return QStringList{_url + z + u'/' + row + u'/' + column + u'.' + _extension};
    return QStringList{_url + z + u'/' + column + u'/' + row + u'.' + _extension};
}

Location TileCacheProvider::coordinateLocation(const Coordinate& coordinate) const
{
    const int level = int(coordinate.zoom);
    const double s = resolution(level) * TILE_SIZE;
    const double originX = _origin ? _origin->x() : 0;
    const double originY = _origin ? _origin->y() : 0;
    double lat = 0;
    // Global profiles measure down from the extent's north edge, local ones up from the origin.
    // With s = 512, 4 rows and origin y 100, local row 1 lies at 100 + 512 * 3 = 1636.
    if (isGlobalProfile())
        lat = (_maxExtent ? _maxExtent->north : 0) - coordinate.row * s;
    else
        lat = originY + s * (getNumTilesYAtLevel(level) - coordinate.row);
    return Location(lat, originX + s * coordinate.column);
}

std::optional<MapExtent> TileCacheProvider::getConstrainedExtentFromExtent(const MapExtent& extent) const
{
    const MapContainer* container = getMapContainer();
    if (!container)
        return std::nullopt;
    const std::optional<Coordinate> centre = locationsCoordinate({extent.northWest(), extent.southEast()},
                                                                 container->mapWidth(), container->mapHeight());
    if (!centre)
        return std::nullopt;
    const Location p = coordinateLocation(*centre);
    const double r = resolution(int(centre->zoom));
    // Half the container in map units: 800 pixels at resolution 2 reach 800 units each side of the
    // centre.
    const double halfWidth = container->mapWidth() / 2 * r;
    const double halfHeight = container->mapHeight() / 2 * r;
    return MapExtent(p.lat + halfHeight, p.lat - halfHeight, p.lon + halfWidth, p.lon - halfWidth);
}
