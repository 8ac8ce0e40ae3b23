/*
 * Stateless helpers for angles, envelopes and measures. The overloads taking a PointList convert
 * it to plain coordinates and hand over to the QPointF version, so the arithmetic is written once.
 * Surfaces and perimeters are computed by DistanceCalculator; the code given here only picks the
 * spherical-Mercator or the planar formula.
 */
#include "mapcore/vector/GeometryUtils.h"

#include "mapcore/geo/DistanceCalculator.h"

#include <cmath>
#include <numbers>

double GeometryUtils::getAngle(const QPointF& a, const QPointF& b)
{
    // atan2 takes the y difference first; from (0, 0) to (0, 2) gives pi/2, and two equal points
    // give 0.
    return std::atan2(b.y() - a.y(), b.x() - a.x());
}

double GeometryUtils::getClosestAngle(double angle)
{
    double best = angle;
    double bestDifference = std::numeric_limits<double>::infinity();
    for (int k = -4; k <= 3; ++k) {
        const double candidate = k * std::numbers::pi / 4;
        const double difference = std::abs(angle - candidate);
        // Strict, so the earlier candidate keeps a tie; every comparison with NaN is false, which
        // leaves best at the input. For 0.5, the gap to 0 is 0.5 and to pi/4 about 0.285, so pi/4
        // wins.
        if (difference < bestDifference) {
            bestDifference = difference;
            best = candidate;
        }
    }
    return best;
}

double GeometryUtils::convertRadianToDeg(double radians)
{
    return 180 * radians / std::numbers::pi;
}

double GeometryUtils::convertDegToRadian(double degrees)
{
    return std::numbers::pi * degrees / 180;
}

QRectF GeometryUtils::calculEmpriseSys(const QList<QPointF>& points)
{
    QRectF rect(0, 0, 0, 0);
    if (!points.isEmpty()) {
        double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
        for (const QPointF& p : points) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        rect = QRectF(minX, minY, maxX - minX, maxY - minY);
    }
    // Only an exact 0 is widened, and the left and top edges stay put: (2, 5) and (8, 5) give x 2,
    // y 5, width 6, height 1.
    if (rect.width() == 0)
        rect.setWidth(1);
    if (rect.height() == 0)
        rect.setHeight(1);
    return rect;
}

QRectF GeometryUtils::calculEmpriseSys(const PointList& points)
{
    return calculEmpriseSys(Point::toPointFs(points));
}

std::optional<QRectF> GeometryUtils::calculEmpriseSys(const PointList* points)
{
    if (!points)
        return std::nullopt;
    // An empty list still yields a rectangle; only a null pointer yields none.
    return calculEmpriseSys(*points);
}

double GeometryUtils::calculateSurface(const QList<QPointF>& points, const QString& code)
{
    // The match is exact and case-sensitive; any other code is measured as planar.
    if (code == MERCATOR_CODE)
        return DistanceCalculator::mercatorArea(points);
    return DistanceCalculator::planarSurface(points);
}

double GeometryUtils::calculateSurface(const PointList& points, const QString& code)
{
    return calculateSurface(Point::toPointFs(points), code);
}

double GeometryUtils::calculatePerimeter(const QList<QPointF>& points, const QString& code, bool closed)
{
    if (code == MERCATOR_CODE)
        return DistanceCalculator::mercatorPerimeter(points, closed);
    return DistanceCalculator::planarPerimeter(points, closed);
}

double GeometryUtils::calculatePerimeter(const PointList& points, const QString& code, bool closed)
{
    return calculatePerimeter(Point::toPointFs(points), code, closed);
}

double GeometryUtils::noProjSurface(const PointList& points)
{
    // Takes no projection code, so Mercator coordinates are also measured as planar, in squared
    // map units.
    return DistanceCalculator::planarSurface(Point::toPointFs(points));
}

double GeometryUtils::noProjPerimeter(const PointList& points, bool closed)
{
    return DistanceCalculator::planarPerimeter(Point::toPointFs(points), closed);
}
