/*
 * Builds GetMap requests for the tiles of a grid whose levels come either from the map container
 * or from the layer's own extent. The constructor fixes the extent, the request variables and the
 * pyramid; getTileUrls then turns the corners found by coordinateLocation into a BBOX for each
 * tile. The isConstrained flag, raised by setConstraints, decides how rows are counted and placed,
 * so it has to change together with the resolutions, origin and extent.
 */
#include "layers/providers/WMSServerProvider.h"

#include "layers/providers/WMSLayer.h"
#include "mapcore/geo/LinearProjection.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapType.h"
#include "protocol/util/NumberUtils.h"

#include <QSettings>
#include <QUrl>

#include <cmath>

namespace {
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
}

// Read from the settings at each call, so a key stored by setAccessKey applies to the next tile
// address without rebuilding the source. A QSettings without arguments relies on the organization
// and application names set on the application.
QString WMSServerProvider::accessKey()
{
    return QSettings().value(ACCESS_KEY_SETTING, DEFAULT_ACCESS_KEY).toString();
}

void WMSServerProvider::setAccessKey(const QString& key)
{
    QSettings().setValue(ACCESS_KEY_SETTING, key);
}

WMSServerProvider::WMSServerProvider(MapContainer* container, const MapTypeOptions& options)
    : CustomTiledProviders(container, options)
{
    _projectionSRS = options.getValue(MapTypeOptions::PROJECTION).toString();
    _imageFormat = options.getValue(MapTypeOptions::IMAGEFORMAT).toString();
    _port = options.getValue(MapTypeOptions::PORT).toDouble();
    if (options.containsKey(MapTypeOptions::VERSION))
        _version = options.getValue(MapTypeOptions::VERSION).toString();
    const QVariant initial = options.getValue(MapTypeOptions::INITIALEXTENT);
    if (initial.canConvert<MapExtent>())
        _initialExtent = initial.value<MapExtent>();
    _layers = options.getValue(MapTypeOptions::LAYERS).toString();

    // Without an initial extent the source covers 85 degrees either side of the equator and all
    // longitudes. The origin is the south-west corner of whichever extent was chosen.
    _maxExtent = _initialExtent.value_or(MapExtent(85, -85, 180, -180));
    _origin = QPointF(_maxExtent->west, _maxExtent->south);

    if (WMSLayer::isLocalProjection(_projectionSRS)) {
        isLocalProjection = true;
        if (container)
            container->setIsLinearProjection(true);
    }
    // These values are copied here once, so the version, layers, format and projection must be
    // read before this point.
    _urlVars = {{QStringLiteral("SERVICE"), QStringLiteral("WMS")},
                {QStringLiteral("REQUEST"), QStringLiteral("GetMap")},
                {QStringLiteral("VERSION"), _version},
                {QStringLiteral("WMTVER"), QStringLiteral("1.0.0")},
                {QStringLiteral("LAYERS"), _layers},
                {QStringLiteral("FORMAT"), _imageFormat},
                {QStringLiteral("SRS"), _projectionSRS},
                {QStringLiteral("WIDTH"), QStringLiteral("256")},
                {QStringLiteral("HEIGHT"), QStringLiteral("256")},
                {QStringLiteral("PORT"), NumberUtils::toText(_port)}};
    if (WMSLayer::isLinear(_projectionSRS))
        setProjection(std::make_unique<LinearProjection>(
            19, Transformation(166886.05360752725, 0, 524288, 0, -166886.05360752725, 524288)));

    const MapContainer::Constraints constraints
        = container ? container->getConstraintResolutions() : MapContainer::Constraints();
    // The map's pyramid is adopted only as a whole, replacing the extent and origin set above.
    // Otherwise levels are generated from _maxExtent, which therefore has to be set first.
    if (constraints.zoomResolutions && !constraints.zoomResolutions->isEmpty() && constraints.origin
        && constraints.maxExtent)
        setConstraints(*constraints.zoomResolutions, *constraints.origin, *constraints.maxExtent);
    else
        _zoomResolutions = generateZoomResolutions();
}

QString WMSServerProvider::toString() const
{
    return MapType::WMS_SERVER;
}

void WMSServerProvider::setConstraints(const QList<double>& resolutions, const QPointF& origin,
                                       const MapExtent& maxExtent)
{
    _zoomResolutions = resolutions;
    _origin = origin;
    _maxExtent = maxExtent;
    // Switches getNbTilesConstrained and the local branch of coordinateLocation to the row counts
    // of the given pyramid.
    isConstrained = true;
}

QList<double> WMSServerProvider::generateZoomResolutions() const
{
    const MapExtent e = _maxExtent.value_or(MapExtent());
    const double m = std::max(std::abs(e.east - e.west), std::abs(e.north - e.south));
    QList<double> resolutions;
    // Each level halves the one before. For the default extent the larger side is 360, so with
    // 256-pixel tiles level 0 is 360 / 256 = 1.40625 and level 1 is 0.703125.
    for (int i = 0; i < GENERATED_LEVELS; ++i)
        resolutions.append(m / (std::pow(2.0, i) * TILE_SIZE));
    return resolutions;
}

int WMSServerProvider::getNbTilesConstrained(int level) const
{
    // Without constraints the rows double at each level: level 3 has 8.
    return isConstrained ? getNumTilesYAtLevel(level) : int(std::pow(2.0, level));
}

Location WMSServerProvider::coordinateLocation(const Coordinate& coordinate) const
{
    if (!isLocalProjection)
        return CustomTiledProviders::coordinateLocation(coordinate);
    const int level = int(coordinate.zoom);
    const double s = TILE_SIZE * resolution(level);
    const double originX = _origin ? _origin->x() : 0;
    const double originY = _origin ? _origin->y() : 0;
    // Rows count down from the top of the grid. Unconstrained, that top is one level 0 tile above
    // the origin: with resolutions 4 and 2, 256-pixel tiles and origin y 0, row 1 of level 1 lies
    // at 1024 - 512 = 512.
    const double lat = isConstrained ? getNumTilesYAtLevel(level) * s + originY - coordinate.row * s
                                     : resolution(0) * TILE_SIZE - coordinate.row * s + originY;
    return Location(lat, s * coordinate.column + originX);
}

std::optional<QStringList> WMSServerProvider::getTileUrls(const Coordinate& coordinate)
{
    // The tile below starts at this tile's south-west corner and the tile to the right at its
    // north-east corner, which are the two corners BBOX needs.
    const Location southWest = coordinateLocation(coordinate.down());
    const Location northEast = coordinateLocation(coordinate.right());
    // Fixed notation keeps large projected values out of exponent form.
    const QString bbox = QStringList{QString::number(southWest.lon, 'f', 5), QString::number(southWest.lat, 'f', 5),
                                     QString::number(northEast.lon, 'f', 5), QString::number(northEast.lat, 'f', 5)}
                             .join(u',');
    // Works on a copy, so the variables of one tile do not pile up in _urlVars.
    QList<QPair<QString, QString>> vars = _urlVars;
    vars.append({QStringLiteral("BBOX"), bbox});
    vars.append({QStringLiteral("gppkey"), accessKey()});
    QStringList pairs;
    // Names and values are encoded one by one, before joining, so that the separators stay
    // readable: the commas of BBOX become %2C while = and & remain.
    for (const auto& [name, value] : std::as_const(vars))
        pairs.append(encoded(name) + u'=' + encoded(value));
    QString query = pairs.join(u'&');
    // The query then travels as the value of the service URL's last parameter.
    if (_url.contains(u'?'))
        query = encoded(query);
    return QStringList{_url + u'?' + query};
}
