/*
 * Chains a subclass's raw projection with an optional affine map, and wraps the pair for locations
 * in degrees and tile coordinates. The inverse path undoes the affine map before the raw
 * projection.
 */
#include "mapcore/geo/AbstractProjection.h"

#include "protocol/util/NumberUtils.h"

AbstractProjection::AbstractProjection(double zoom, std::optional<Transformation> transformation)
    : m_T(std::move(transformation)), m_zoom(zoom)
{
}

QPointF AbstractProjection::project(const QPointF& point) const
{
    const QPointF p = rawProject(point);
    return m_T ? m_T->transform(p) : p;
}

QPointF AbstractProjection::unproject(const QPointF& point) const
{
    return rawUnproject(m_T ? m_T->untransform(point) : point);
}

Coordinate AbstractProjection::locationCoordinate(const Location& location) const
{
    // Longitude travels as x and latitude as y, in radians, so the result's x is the column and y
    // the row.
    const QPointF p = project(QPointF(PI * location.lon / 180, PI * location.lat / 180));
    return Coordinate(p.y(), p.x(), m_zoom);
}

Location AbstractProjection::coordinateLocation(const Coordinate& coordinate) const
{
    // The affine map holds for m_zoom alone: with m_zoom 0, column 4 at level 3 becomes 0.5 first.
    const Coordinate c = coordinate.zoomTo(m_zoom);
    const QPointF p = unproject(QPointF(c.column, c.row));
    return Location(180 * p.y() / PI, 180 * p.x() / PI);
}

QString AbstractProjection::describe(const QString& name) const
{
    return name + u'(' + NumberUtils::toText(m_zoom) + QStringLiteral(", ") + (m_T ? m_T->toString() : QString())
           + u')';
}
