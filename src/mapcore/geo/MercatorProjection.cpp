#include "mapcore/geo/MercatorProjection.h"

#include "mapcore/geo/Projections.h"

#include <cmath>

MercatorProjection::MercatorProjection(double zoom, std::optional<Transformation> transformation)
    : AbstractProjection(zoom, std::move(transformation)),
      m_toMercator(Projections::transformer(Projections::EPSG_4326, Projections::EPSG_900913))
{
}

QPointF MercatorProjection::rawProject(const QPointF& point) const
{
    return QPointF(point.x(), std::log(std::tan(0.25 * PI + 0.5 * point.y())));
}

QPointF MercatorProjection::rawUnproject(const QPointF& point) const
{
    return QPointF(point.x(), 2 * std::atan(std::exp(point.y())) - 0.5 * PI);
}

QPointF MercatorProjection::forwardMercator(double longitude, double latitude) const
{
    return m_toMercator->forward(QPointF(longitude, latitude));
}

QPointF MercatorProjection::convertMercatorToGeodetic(double x, double y) const
{
    const QPointF lonLat = m_toMercator->inverse(QPointF(x, y));
    return QPointF(lonLat.y(), lonLat.x());
}

Location MercatorProjection::inverseMercator(double x, double y) const
{
    const QPointF latLon = convertMercatorToGeodetic(x, y);
    return Location(latLon.x(), latLon.y());
}
