/*
 * Builds, combines, moves and prints map rectangles held as four sides. The constructor puts the
 * sides in order, but the setters and the moving methods write them directly, so width, height and
 * getRect tolerate exchanged sides while contains relies on north and east being the larger.
 * Several text forms exist, differing in the order of their parts and in whether they carry far
 * sides or sizes. Unreadable text becomes NaN sides instead of an error.
 */
#include "mapcore/geo/MapExtent.h"

#include "protocol/util/NumberUtils.h"
#include "protocol/util/XMLUtils.h"

#include <QRegularExpression>
#include <QVariant>

#include <cmath>
#include <limits>
#include <utility>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A part of the server form read as a whole: empty gives 0, anything that is
// not entirely a number NaN.
double wholeNumber(const QString& part)
{
    const QString trimmed = part.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok && trimmed.indexOf(QRegularExpression(QStringLiteral("[^0-9.eE+-]"))) < 0 ? value : kNaN;
}
}

MapExtent::MapExtent(double n, double s, double e, double w) : north(n), south(s), east(e), west(w)
{
    // Comparisons with NaN are false, so a pair holding an unreadable side is left as given.
    if (north < south)
        std::swap(north, south);
    if (east < west)
        std::swap(east, west);
}

MapExtent MapExtent::fromString(const QString& text)
{
    static const QRegularExpression comma(QStringLiteral("\\s*,\\s*"));
    const QStringList parts = text.split(comma);
    // Parts missing from a short text keep this NaN; parts after the fourth are ignored.
    double v[4] = {kNaN, kNaN, kNaN, kNaN};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        v[i] = XMLUtils::toReal(parts[i]);
    return MapExtent(v[0], v[1], v[2], v[3]);
}

MapExtent MapExtent::fromLocations(const QList<Location>& locations)
{
    if (locations.isEmpty())
        return MapExtent();
    // Starts from the first location, not from a default extent, which would pull the point (0, 0)
    // into the result.
    MapExtent extent = fromLocation(locations.first());
    for (qsizetype i = 1; i < locations.size(); ++i)
        extent.enclose(locations[i]);
    return extent;
}

MapExtent MapExtent::fromPoints(const QList<QPointF>& points)
{
    if (points.isEmpty())
        return MapExtent();
    const QPointF& first = points.first();
    // A rectangle of zero size at the first point: y feeds north and south, x feeds east and west.
    MapExtent extent(first.y(), first.y(), first.x(), first.x());
    for (qsizetype i = 1; i < points.size(); ++i)
        extent.enclosePoint(points[i]);
    return extent;
}

MapExtent MapExtent::fromLocation(const Location& location)
{
    return MapExtent(location.lat, location.lat, location.lon, location.lon);
}

MapExtent MapExtent::fromLocationProperties(const QList<const QObject*>& objects, const char* property)
{
    QList<Location> locations;
    for (const QObject* object : objects) {
        if (!object)
            continue;
        const QVariant value = object->property(property);
        // canConvert alone would also accept other types convertible to Location; the second test
        // demands the exact type.
        if (value.canConvert<Location>() && value.metaType() == QMetaType::fromType<Location>())
            locations.append(value.value<Location>());
    }
    return fromLocations(locations);
}

MapExtent MapExtent::getExtentFromVYServString(const QString& text)
{
    const QStringList parts = text.split(u'@');
    double v[4] = {kNaN, kNaN, kNaN, kNaN};
    // An empty part reads 0, whereas a part that is absent stays NaN.
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        v[i] = wholeNumber(parts[i]);
    const double x = v[0], y = v[1], width = v[2], height = v[3];
    // "10@20@30@40" gives west 10, south 20, east 40 and north 60. With a negative size the
    // constructor exchanges the two sides.
    return MapExtent(y + height, y, x + width, x);
}

bool MapExtent::isEqualsNotStrict(const std::optional<MapExtent>& a, const std::optional<MapExtent>& b)
{
    if (!a || !b)
        return false;
    // A NaN difference fails the test, so an extent with an unreadable side does not even match
    // itself.
    return std::abs(a->north - b->north) < THRESHOLD_NOT_STRICT
           && std::abs(a->south - b->south) < THRESHOLD_NOT_STRICT
           && std::abs(a->east - b->east) < THRESHOLD_NOT_STRICT
           && std::abs(a->west - b->west) < THRESHOLD_NOT_STRICT;
}

MapExtent MapExtent::clone() const
{
    // Goes through the ordering constructor: sides left exchanged by the setters come back in
    // order, unlike in a plain copy.
    return MapExtent(north, south, east, west);
}

void MapExtent::encloseExtent(const MapExtent& other)
{
    // With this argument order a NaN side of the other extent is ignored, while a NaN already held
    // here stays.
    north = std::max(north, other.north);
    south = std::min(south, other.south);
    east = std::max(east, other.east);
    west = std::min(west, other.west);
}

void MapExtent::enclose(const Location& location)
{
    enclosePoint(QPointF(location.lon, location.lat));
}

void MapExtent::enclosePoint(const QPointF& point)
{
    // Grows the sides just enough to take in the point; one that is already inside changes
    // nothing.
    north = std::max(north, point.y());
    south = std::min(south, point.y());
    east = std::max(east, point.x());
    west = std::min(west, point.x());
}

void MapExtent::setNorthWest(const Location& l)
{
    // Sides are stored as given, without the constructor's ordering, so a corner set past its
    // opposite leaves them exchanged.
    north = l.lat;
    west = l.lon;
}

void MapExtent::setSouthWest(const Location& l)
{
    south = l.lat;
    west = l.lon;
}

void MapExtent::setNorthEast(const Location& l)
{
    north = l.lat;
    east = l.lon;
}

void MapExtent::setSouthEast(const Location& l)
{
    south = l.lat;
    east = l.lon;
}

double MapExtent::width() const
{
    // The absolute value keeps the size positive even when the setters have exchanged the sides.
    return std::abs(east - west);
}

double MapExtent::height() const
{
    return std::abs(north - south);
}

QPointF MapExtent::centerPoint() const
{
    // For north 60, south 20, east 40, west 10 this is (40, 25), the same numbers as the lat and
    // lon of center().
    return QPointF(south + (north - south) / 2, east + (west - east) / 2);
}

void MapExtent::setCenterPoint(const QPointF& point)
{
    // Not the inverse of centerPoint(), whose axes are exchanged; setCenter(center()) is the pair
    // that keeps the extent in place.
    recenter(point.x(), point.y());
}

Location MapExtent::center() const
{
    return Location(south + (north - south) / 2, east + (west - east) / 2);
}

void MapExtent::setCenter(const Location& location)
{
    recenter(location.lon, location.lat);
}

void MapExtent::inflate(double dy, double dx)
{
    // Both opposite sides move, so the height grows by twice dy and the width by twice dx;
    // negative values shrink the extent.
    north += dy;
    south -= dy;
    west -= dx;
    east += dx;
}

void MapExtent::inflateByCoeff(double coeff)
{
    // Sizes are taken before any side moves, otherwise the later sides would use the enlarged
    // ones. A coeff of 1 triples both: width 30 becomes 90.
    const double w = width();
    const double h = height();
    north += coeff * h;
    south -= coeff * h;
    west -= coeff * w;
    east += coeff * w;
}

MapExtent& MapExtent::addOffset(const QPointF& point)
{
    // The point becomes the new origin: subtracting x = 10 turns west 10, east 40 into 0 and 30.
    east -= point.x();
    west -= point.x();
    north -= point.y();
    south -= point.y();
    return *this;
}

void MapExtent::recenter(double x, double y)
{
    // Read first, because the assignments below overwrite the sides they are computed from.
    const double w = width();
    const double h = height();
    west = x - w / 2;
    east = x + w / 2;
    south = y - h / 2;
    north = y + h / 2;
}

MapExtent MapExtent::getCurrentExtentFromScale(int widthPx, int heightPx, double scale) const
{
    // Evaluated left to right, as the server computes it.
    const double groundWidth = widthPx / 1280.0 * 0.8 * 17 * 2.54 / 100 * scale;
    // The cast avoids an integer division; widthPx must not be 0. For 1280 by 640 pixels at scale
    // 1000 the ground width is 345.44 and the height 172.72.
    const double groundHeight = static_cast<double>(heightPx) / widthPx * groundWidth;
    const double cx = (east - west) / 2 + west;
    const double cy = (north - south) / 2 + south;
    MapExtent result;
    result.west = cx - groundWidth / 2;
    // Derived from the side just set, so the ground size is kept whatever the centre; north
    // follows south the same way.
    result.east = result.west + groundWidth;
    result.south = cy - groundHeight / 2;
    result.north = result.south + groundHeight;
    return result;
}

QRectF MapExtent::getRect(double coeff) const
{
    const double w = width();
    const double h = height();
    // QRectF takes its smallest y as top, so top() is the south side here and bottom() the north
    // side.
    QRectF rect(std::min(east, west), std::min(north, south), w, h);
    // 1 means the plain rectangle, not a growth step. Other values add a quarter of coeff times
    // the size on both sides: width 40 with coeff 2 gains 20 left and right and becomes 80.
    if (coeff != 1) {
        const double dx = coeff * w / 4;
        const double dy = coeff * h / 4;
        rect.adjust(-dx, -dy, dx, dy);
    }
    return rect;
}

bool MapExtent::contains(const Location& location) const
{
    // Half-open ranges give a location on the border between two adjoining extents to one of them.
    // A NaN coordinate is outside.
    return location.lon >= west && location.lon < east && location.lat >= south && location.lat < north;
}

bool MapExtent::containsExtent(const MapExtent& other) const
{
    const QRectF outer = getRect();
    const QRectF inner = other.getRect();
    // Unlike contains, shared edges count as inside here, so an extent contains itself.
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top()
           && inner.bottom() <= outer.bottom();
}

QString MapExtent::toString() const
{
    return QStringLiteral("north: ") + NumberUtils::toText(north) + QStringLiteral(", south: ")
           + NumberUtils::toText(south) + QStringLiteral(", east: ") + NumberUtils::toText(east)
           + QStringLiteral(", west: ") + NumberUtils::toText(west);
}

QString MapExtent::toWMSString() const
{
    // Lower corner first, then upper corner, horizontal value before vertical.
    return NumberUtils::toText(west) + u',' + NumberUtils::toText(south) + u',' + NumberUtils::toText(east)
           + u',' + NumberUtils::toText(north);
}

QString MapExtent::toVYServString() const
{
    // The reverse of getExtentFromVYServString: the last two parts are sizes, not sides. The
    // differences are signed, so exchanged sides give negative sizes, which the constructor puts
    // in order when the text is read back.
    return NumberUtils::toText(west) + u'@' + NumberUtils::toText(south) + u'@'
           + NumberUtils::toText(east - west) + u'@' + NumberUtils::toText(north - south);
}
