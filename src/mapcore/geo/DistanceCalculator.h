#pragma once

#include "mapcore/geo/Location.h"

#include <QList>
#include <QPointF>
#include <QString>

// Measures on spherical-Mercator maps: shapes are taken to Lambert-93
// (EPSG:2154) and measured there in metres; also a great-circle distance.
class DistanceCalculator {
public:
    static inline const QString EPSG_2154 = QStringLiteral("EPSG:2154");
    static inline const QString LAMBERT93_DEFINITION = QStringLiteral(
        "+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=GRS80 "
        "+towgs84=0,0,0,0,0,0,0 +units=m +no_defs");
    // Radius of the great-circle distance (not the 6,371,000 m mean radius).
    static constexpr double EARTH_RADIUS_M = 6367000;

    // Registers our Lambert-93 definition once per run.
    static void initProjection();

    static Location mercatorToWGS84(const QPointF& point);
    static QPointF WGS84ToMercator(const Location& location);
    static double mercatorDistance(double x1, double y1, double x2, double y2);
    static double haversine_m(double lat1, double lon1, double lat2, double lon2);
    // Square metres of Lambert-93.
    static double mercatorArea(const QList<QPointF>& points);
    // Metres of Lambert-93; closed adds the segment back to the first point.
    static double mercatorPerimeter(const QList<QPointF>& points, bool closed);

    // Planar measures in the points' own units: the trapezoid sum over the
    // closed ring, taken relative to the envelope's lower corner, and the sum
    // of straight segments.
    static double planarSurface(const QList<QPointF>& points);
    static double planarPerimeter(const QList<QPointF>& points, bool closed = true);

private:
    static QList<QPointF> mercatorToLambert93(const QList<QPointF>& points);
};
