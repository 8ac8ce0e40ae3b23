#pragma once

#include "mapcore/geo/Coordinate.h"
#include "mapcore/geo/Location.h"
#include "mapcore/geo/MapExtent.h"

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QStringList>

#include <optional>

// A tile source: which images make up a tile and how tile coordinates relate
// to map positions.
class IMapProvider {
public:
    virtual ~IMapProvider() = default;

    // Images of the tile, bottom first; a new list each call. The grid reuses
    // the coordinate it passes: copy it before keeping it.
    virtual std::optional<QStringList> getTileUrls(const Coordinate& coordinate) = 0;
    virtual Coordinate locationCoordinate(const Location& location) const = 0;
    virtual Location coordinateLocation(const Coordinate& coordinate) const = 0;
    // Top-left and bottom-right limits, as copies.
    virtual QList<Coordinate> outerLimits() const = 0;
    // The projection's description; a change makes a tile layer apply its extent again.
    virtual QString geometry() const = 0;
    virtual QString toString() const = 0;
    virtual Coordinate sourceCoordinate(const Coordinate& coordinate) const = 0;
    virtual double tileWidth() const = 0;
    virtual double tileHeight() const = 0;
    // Centre of the locations at the deepest level that shows them all in a
    // view of that size; none when it cannot be computed.
    virtual std::optional<Coordinate> locationsCoordinate(const QList<Location>& locations, double width = 0,
                                                          double height = 0) const = 0;
    // Map units per pixel by level, or none.
    virtual std::optional<QList<double>> getZoomResolutions() const = 0;
    // Sources with a resolution table adopt these; others ignore them.
    virtual void setConstraints(const QList<double>& zoomResolutions, const QPointF& origin,
                                const MapExtent& maxExtent) = 0;
};

Q_DECLARE_METATYPE(IMapProvider*)
