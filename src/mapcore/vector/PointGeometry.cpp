/*
 * Leaves the vertices in the base class and answers envelope and snap queries from them.
 */
#include "mapcore/vector/PointGeometry.h"

#include "mapcore/vector/GeometryUtils.h"

PointGeometry::PointGeometry(Feature* feature, const PointList& points, bool isHole)
    : Geometry(feature, points, isHole)
{
}

std::optional<QRectF> PointGeometry::envelope()
{
    // Only the corner of the computed rectangle is kept; the fixed size then gives even a lone
    // vertex an extent.
    QRectF rect = GeometryUtils::calculEmpriseSys(pointsSys());
    rect.setWidth(ENVELOPE_SIZE);
    rect.setHeight(ENVELOPE_SIZE);
    return rect;
}

std::optional<PointList> PointGeometry::getSnappablePoints() const
{
    if (isSelected())
        return std::nullopt;
    return pointsSys();
}

Geometry* PointGeometry::clone()
{
    auto* copy = new PointGeometry(parentFeature(), clonedPointsSys(), isHole());
    copyStyleTo(copy);
    return copy;
}
