/*
 * Keeps the vertices in its one ring, handing the base class an empty list, and measures and snaps
 * on that ring.
 */
#include "mapcore/vector/LineStringGeometry.h"

#include "mapcore/vector/GeometryUtils.h"

LineStringGeometry::LineStringGeometry(Feature* feature, const PointList& points, bool isHole)
    : Geometry(feature, {}, isHole)
{
    setPointsSys(points);
}

double LineStringGeometry::getSurface(const QString&)
{
    return -1;
}

double LineStringGeometry::getPerimeter(const QString& code)
{
    return GeometryUtils::calculatePerimeter(m_ring.getPoints(), code, false);
}

std::optional<PointList> LineStringGeometry::getSnappablePoints() const
{
    // With 5 vertices this offers the first 3; the clamp matters because mid takes a negative
    // length as everything that remains.
    if (isBeingDrawn())
        return m_ring.getPoints().mid(0, std::max(0, m_ring.getLength() - 2));
    return m_ring.getPoints();
}

Geometry* LineStringGeometry::clone()
{
    auto* copy = new LineStringGeometry(parentFeature(), Point::cloneList(m_ring.getPoints()), isHole());
    copyStyleTo(copy);
    return copy;
}
