#pragma once

#include "mapcore/geo/AbstractProjection.h"
#include "mapcore/layers/IMapProvider.h"
#include "mapcore/geo/MercatorProjection.h"

#include <array>
#include <memory>

// Base of every tile source: 256-pixel tiles in spherical Mercator, with
// longitudes and latitudes in degrees. The level that fits an extent comes
// from tile spans, or, for the Google source, from the Google resolutions.
class AbstractMapProvider : public IMapProvider {
public:
    static constexpr int MIN_ZOOM = 1;
    static constexpr int MAX_ZOOM = 20;
    static constexpr double TILE_SIZE = 256;
    // Metres per pixel of the Google levels 0 to 19.
    static constexpr std::array<double, 20> _gMpasResolutions = {
        156543.033928, 78271.516964, 39135.758482, 19567.879241, 9783.939621, 4891.96981, 2445.984905,
        1222.992453,   611.496226,   305.748113,   152.874057,   76.437028,   38.218514,  19.109257,
        9.554629,      4.777314,     2.388657,     1.194329,     0.597164,    0.29858225};

    explicit AbstractMapProvider(int minZoom = MIN_ZOOM, int maxZoom = MAX_ZOOM);
    ~AbstractMapProvider() override;

    Coordinate locationCoordinate(const Location& location) const override;
    Location coordinateLocation(const Coordinate& coordinate) const override;
    QList<Coordinate> outerLimits() const override;
    QString geometry() const override;
    // The column wrapped around the world.
    Coordinate sourceCoordinate(const Coordinate& coordinate) const override;
    double tileWidth() const override { return TILE_SIZE; }
    double tileHeight() const override { return TILE_SIZE; }
    // None without a view size: the level cannot be told.
    std::optional<Coordinate> locationsCoordinate(const QList<Location>& locations, double width = 0,
                                                  double height = 0) const override;
    std::optional<QList<double>> getZoomResolutions() const override { return std::nullopt; }
    void setConstraints(const QList<double>&, const QPointF&, const MapExtent&) override {}

    const AbstractProjection& projection() const { return *_projection; }

protected:
    // The Google level closest to that many metres per pixel; the coarser on a tie.
    static int findClosestZoomLevelGoogle(double metresPerPixel);
    void setProjection(std::unique_ptr<AbstractProjection> projection) { _projection = std::move(projection); }

    std::unique_ptr<AbstractProjection> _projection;
    Coordinate _topLeftOutLimit;
    Coordinate _bottomRightInLimit;
    MercatorProjection _gMapsMercator;
};
