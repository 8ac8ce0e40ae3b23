/*
 * Converts between locations and tile coordinates through a replaceable projection, and finds the
 * centre and level that show a set of locations in a view. For that, locationsCoordinate() builds
 * a bounding box in tile units at the projection's own zoom, picks a level, caps it with the lower
 * right limit and rescales the centre to it. Sources that are also an IGoogleProvider pick the
 * level from the resolution table instead of the box.
 */
#include "layers/providers/AbstractMapProvider.h"

#include "mapcore/layers/IGoogleProvider.h"

#include <cmath>
#include <limits>

AbstractMapProvider::AbstractMapProvider(int minZoom, int maxZoom)
    : _projection(std::make_unique<MercatorProjection>(
          26, Transformation(10680707.79, 0, 33554431.85, 0, -10680708.9, 33554430.57))),
      _topLeftOutLimit(0, -std::numeric_limits<double>::infinity(), minZoom),
      _bottomRightInLimit(Coordinate(1, std::numeric_limits<double>::infinity(), 0).zoomTo(maxZoom))
{
}

AbstractMapProvider::~AbstractMapProvider() = default;

Coordinate AbstractMapProvider::locationCoordinate(const Location& location) const
{
    return _projection->locationCoordinate(location);
}

Location AbstractMapProvider::coordinateLocation(const Coordinate& coordinate) const
{
    return _projection->coordinateLocation(coordinate);
}

QList<Coordinate> AbstractMapProvider::outerLimits() const
{
    return {_topLeftOutLimit.copy(), _bottomRightInLimit.copy()};
}

QString AbstractMapProvider::geometry() const
{
    return _projection->toString();
}

Coordinate AbstractMapProvider::sourceCoordinate(const Coordinate& coordinate) const
{
    const double n = std::pow(2.0, coordinate.zoom);
    double column = std::fmod(coordinate.column, n);
    // fmod() keeps the sign of the column, so negative ones need lifting. At zoom 2 there are 4
    // columns: 5 becomes 1, and -1 becomes 3.
    while (column < 0)
        column += n;
    return Coordinate(coordinate.row, column, coordinate.zoom);
}

std::optional<Coordinate> AbstractMapProvider::locationsCoordinate(const QList<Location>& locations, double width,
                                                                   double height) const
{
    // Written as a negated comparison so that a NaN size is refused too.
    if (locations.isEmpty() || !(width > 0) || !(height > 0))
        return std::nullopt;
    Coordinate topLeft = locationCoordinate(locations.first().normalize());
    Coordinate bottomRight = topLeft;
    for (qsizetype i = 1; i < locations.size(); ++i) {
        const Coordinate c = locationCoordinate(locations.at(i));
        topLeft = Coordinate(std::min(topLeft.row, c.row), std::min(topLeft.column, c.column),
                             std::min(topLeft.zoom, c.zoom));
        bottomRight = Coordinate(std::max(bottomRight.row, c.row), std::max(bottomRight.column, c.column),
                                 std::max(bottomRight.zoom, c.zoom));
    }

    double level = 0;
    if (dynamic_cast<const IGoogleProvider*>(this)) {
        // Only the horizontal span counts for the Google levels.
        const Location first = locations.first().normalize();
        // A lone location gives a span of 0, which is closest to the finest resolution, level 19.
        const Location second = locations.size() > 1 ? locations.at(1).normalize() : first;
        const QPointF a = _gMapsMercator.forwardMercator(first.lon, first.lat);
        const QPointF b = _gMapsMercator.forwardMercator(second.lon, second.lat);
        level = findClosestZoomLevelGoogle(std::abs(a.x() - b.x()) / width);
    } else {
        // Rounding up picks the coarser level, so the span fits. A box 5 columns wide at zoom 10
        // in a 1024-pixel view (4 tiles) gives log2(1.25), rounded up to 1, so level 9. A zero
        // span gives an infinite level, which the cap below brings back.
        const double kc
            = topLeft.zoom - std::ceil(std::log2((bottomRight.column - topLeft.column) / (width / tileWidth())));
        const double kr
            = topLeft.zoom - std::ceil(std::log2((bottomRight.row - topLeft.row) / (height / tileHeight())));
        // The coarser of the two levels, so that both width and height fit.
        level = std::min(kc, kr);
    }
    level = std::min(level, _bottomRightInLimit.zoom);

    return Coordinate((topLeft.row + bottomRight.row) / 2, (topLeft.column + bottomRight.column) / 2,
                      (topLeft.zoom + bottomRight.zoom) / 2)
        .zoomTo(level);
}

// Closest does not mean that the extent fits: 1000 gives level 7 (1222.99), but 900 gives level 8
// (611.50), which shows less than was asked. NaN gives level 0, since its comparisons fail.
int AbstractMapProvider::findClosestZoomLevelGoogle(double metresPerPixel)
{
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int level = 0; level < int(_gMpasResolutions.size()); ++level) {
        const double distance = std::abs(metresPerPixel - _gMpasResolutions[level]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = level;
        }
    }
    return best;
}
