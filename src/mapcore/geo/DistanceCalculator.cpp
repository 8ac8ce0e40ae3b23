/*
 * Measures shapes drawn in spherical Mercator, whose own lengths and areas are stretched away from
 * the equator. Areas and perimeters go from Mercator to degrees, then to Lambert-93, and are
 * summed there as plane figures. Distances between two points instead go to degrees and use the
 * haversine formula. The Lambert-93 definition has to be registered before its transformer is
 * requested, so the public measures call initProjection first.
 */
#include "mapcore/geo/DistanceCalculator.h"

#include "mapcore/geo/MercatorProjection.h"
#include "mapcore/geo/Projections.h"

#include <cmath>
#include <vector>

namespace {
// Built at first use and shared; having no affine map, it serves purely for the conversions
// between degrees and Mercator.
const MercatorProjection& mercator()
{
    static const MercatorProjection projection(0, std::nullopt);
    return projection;
}

bool& lambertReady()
{
    static bool ready = false;
    return ready;
}
}

void DistanceCalculator::initProjection()
{
    if (lambertReady())
        return;
    // Definition first: the transformer requested next refers to this code. That request builds
    // the pair ahead of the first measure.
    Projections::define(EPSG_2154, LAMBERT93_DEFINITION);
    Projections::transformer(Projections::EPSG_4326, EPSG_2154);
    lambertReady() = true;
}

Location DistanceCalculator::mercatorToWGS84(const QPointF& point)
{
    return mercator().inverseMercator(point.x(), point.y());
}

QPointF DistanceCalculator::WGS84ToMercator(const Location& location)
{
    return mercator().forwardMercator(location.lon, location.lat);
}

double DistanceCalculator::mercatorDistance(double x1, double y1, double x2, double y2)
{
    initProjection();
    const Location a = mercator().inverseMercator(x1, y1);
    const Location b = mercator().inverseMercator(x2, y2);
    return haversine_m(a.lat, a.lon, b.lat, b.lon);
}

double DistanceCalculator::haversine_m(double lat1, double lon1, double lat2, double lon2)
{
    // Inputs are degrees, the trigonometric functions need radians. One degree of longitude on the
    // equator gives c = PI / 180, so about 111,125 m with this radius.
    constexpr double d = AbstractProjection::PI / 180;
    const double dLon = (lon2 - lon1) * d;
    const double dLat = (lat2 - lat1) * d;
    const double a = std::pow(std::sin(dLat / 2), 2)
                     + std::cos(lat1 * d) * std::cos(lat2 * d) * std::pow(std::sin(dLon / 2), 2);
    // The atan2 form stays accurate for short and for nearly opposite distances alike.
    const double c = 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
    return EARTH_RADIUS_M * c;
}

double DistanceCalculator::mercatorArea(const QList<QPointF>& points)
{
    initProjection();
    return planarSurface(mercatorToLambert93(points));
}

double DistanceCalculator::mercatorPerimeter(const QList<QPointF>& points, bool closed)
{
    initProjection();
    return planarPerimeter(mercatorToLambert93(points), closed);
}

QList<QPointF> DistanceCalculator::mercatorToLambert93(const QList<QPointF>& points)
{
    // Degrees are the common step between the two systems, so the output of the first transformer
    // is valid input for the second.
    const auto toDegrees = Projections::transformer(Projections::EPSG_900913, Projections::EPSG_4326);
    const auto toLambert = Projections::transformer(Projections::EPSG_4326, EPSG_2154);
    const std::size_t n = static_cast<std::size_t>(points.size());
    // The transformers work in place on parallel arrays, so the points are split into x and y and
    // the whole shape is converted in two calls.
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = points[static_cast<qsizetype>(i)].x();
        y[i] = points[static_cast<qsizetype>(i)].y();
    }
    // The order matters: after this call the arrays hold longitudes and latitudes, which the next
    // one expects.
    toDegrees->forward(x.data(), y.data(), n);
    toLambert->forward(x.data(), y.data(), n);
    QList<QPointF> projected;
    projected.reserve(points.size());
    for (std::size_t i = 0; i < n; ++i)
        projected.append(QPointF(x[i], y[i]));
    return projected;
}

double DistanceCalculator::planarSurface(const QList<QPointF>& points)
{
    const qsizetype n = points.size();
    if (n == 0)
        return 0;
    double minX = points[0].x(), minY = points[0].y();
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
    }
    // Relative to the envelope's corner, so large map coordinates keep their precision.
    auto x = [&](qsizetype i) { return points[i].x() - minX; };
    auto y = [&](qsizetype i) { return points[i].y() - minY; };
    // Signed trapezoids between the edges and the lower side of the envelope. For the square
    // (0,0), (1,0), (1,1), (0,1) the edges give 0, 0 and -1, the closing edge 0: the area is 1.
    double sum = 0;
    for (qsizetype i = 0; i + 1 < n; ++i)
        sum += (x(i + 1) - x(i)) * (y(i + 1) + y(i)) / 2;
    sum += (x(0) - x(n - 1)) * (y(0) + y(n - 1)) / 2;
    // The sign depends on the direction in which the ring is drawn, so it is dropped.
    return std::abs(sum);
}

double DistanceCalculator::planarPerimeter(const QList<QPointF>& points, bool closed)
{
    const qsizetype n = points.size();
    if (n == 0)
        return 0;
    double length = 0;
    for (qsizetype i = 0; i + 1 < n; ++i)
        length += std::hypot(points[i + 1].x() - points[i].x(), points[i + 1].y() - points[i].y());
    // A ring that already repeats its first point gains 0 here; two points count their segment
    // twice, there and back.
    if (closed)
        length += std::hypot(points[0].x() - points[n - 1].x(), points[0].y() - points[n - 1].y());
    return length;
}
