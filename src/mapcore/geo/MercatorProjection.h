#pragma once

#include "mapcore/geo/AbstractProjection.h"
#include "mapcore/geo/CoordinateTransform.h"

#include <memory>

// Tile projection of spherical-Mercator grids; also converts degrees to
// spherical-Mercator metres ("EPSG:900913") and back.
class MercatorProjection : public AbstractProjection {
public:
    MercatorProjection(double zoom = 0, std::optional<Transformation> transformation = std::nullopt);

    QString toString() const override { return describe(QStringLiteral("Mercator")); }

    // Degrees -> metres.
    QPointF forwardMercator(double longitude, double latitude) const;
    // Metres -> degrees, latitude first: x is the latitude, y the longitude.
    QPointF convertMercatorToGeodetic(double x, double y) const;
    Location inverseMercator(double x, double y) const;

protected:
    QPointF rawProject(const QPointF& point) const override;
    QPointF rawUnproject(const QPointF& point) const override;

private:
    std::shared_ptr<const CoordinateTransform> m_toMercator;
};
