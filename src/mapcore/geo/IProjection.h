/*
 * Contract for tile projections: one pair of methods works on bare points, the other on locations
 * and tile coordinates, and in both the second method reverses the first.
 */
#pragma once

#include "mapcore/geo/Coordinate.h"
#include "mapcore/geo/Location.h"

#include <QPointF>
#include <QString>

// Turns locations into tile coordinates and back.
class IProjection {
public:
    virtual ~IProjection() = default;
    virtual QPointF project(const QPointF& point) const = 0;
    virtual QPointF unproject(const QPointF& point) const = 0;
    virtual Coordinate locationCoordinate(const Location& location) const = 0;
    virtual Location coordinateLocation(const Coordinate& coordinate) const = 0;
    virtual QString toString() const = 0;
};
