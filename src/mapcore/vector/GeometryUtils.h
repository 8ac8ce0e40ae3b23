#pragma once

#include "mapcore/vector/Point.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

// Geometry maths: angles, the envelope of a point list, and surfaces and
// perimeters, planar in map units or, on a spherical-Mercator map
// ("EPSG:3857"), in metres of Lambert-93.
class GeometryUtils {
public:
    static inline const QString MERCATOR_CODE = QStringLiteral("EPSG:3857");

    // Radians, from -pi to pi.
    static double getAngle(const QPointF& a, const QPointF& b);
    // The nearest multiple of pi/4 from -pi to 3pi/4 (a tie goes to the
    // smaller); NaN is returned as is.
    static double getClosestAngle(double angle);
    static double convertRadianToDeg(double radians);
    static double convertDegToRadian(double degrees);

    // x, y the smallest coordinates; a width or height of 0 becomes 1, so one
    // point gives a 1 x 1 square at it and no point (0, 0, 1, 1).
    static QRectF calculEmpriseSys(const PointList& points);
    static QRectF calculEmpriseSys(const QList<QPointF>& points);
    // None for no list.
    static std::optional<QRectF> calculEmpriseSys(const PointList* points);

    static double calculateSurface(const PointList& points, const QString& code);
    static double calculateSurface(const QList<QPointF>& points, const QString& code);
    static double calculatePerimeter(const PointList& points, const QString& code, bool closed = true);
    static double calculatePerimeter(const QList<QPointF>& points, const QString& code, bool closed = true);

    // The shoelace sum over the points taken as a closed ring.
    static double noProjSurface(const PointList& points);
    static double noProjPerimeter(const PointList& points, bool closed = true);
};
