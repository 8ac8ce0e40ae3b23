/*
 * Keeps an ellipse as a centre vertex and two sizes, so a transform or a copy has to carry the
 * sizes along with the vertex.
 */
#include "mapcore/vector/EllipseGeometry.h"

EllipseGeometry::EllipseGeometry(Feature* feature, const PointList& points, bool isHole)
    : Geometry(feature, points, isHole)
{
}

std::optional<QRectF> EllipseGeometry::envelope()
{
    // Centre (10, 20) with width 4 and height 6 gives the box from (8, 17) to (12, 23). Without a
    // centre nothing is cached, and the next call tries again.
    if (!m_envelope) {
        const PointPtr centre = getPointSysAt(0);
        if (!centre)
            return std::nullopt;
        m_envelope = QRectF(centre->x - m_ellipseWidth / 2, centre->y - m_ellipseHeight / 2, m_ellipseWidth,
                            m_ellipseHeight);
    }
    return m_envelope;
}

void EllipseGeometry::transformMe(const QTransform& matrix)
{
    Geometry::transformMe(matrix);
    m_ellipseWidth *= matrix.m11();
    m_ellipseHeight *= matrix.m22();
}

Geometry* EllipseGeometry::clone()
{
    auto* copy = new EllipseGeometry(parentFeature(), clonedPointsSys(), isHole());
    copy->setEllipseWidth(m_ellipseWidth);
    copy->setEllipseHeight(m_ellipseHeight);
    copyStyleTo(copy);
    return copy;
}
