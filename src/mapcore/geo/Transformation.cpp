#include "mapcore/geo/Transformation.h"

#include "protocol/util/NumberUtils.h"

QPointF Transformation::transform(const QPointF& p) const
{
    return QPointF(ax * p.x() + bx * p.y() + cx, ay * p.x() + by * p.y() + cy);
}

QPointF Transformation::untransform(const QPointF& p) const
{
    const double x = p.x();
    const double y = p.y();
    return QPointF((x * by - y * bx - cx * by + cy * bx) / (ax * by - ay * bx),
                   (x * ay - y * ax - cx * ay + cy * ax) / (bx * ay - by * ax));
}

QString Transformation::toString() const
{
    using N = NumberUtils;
    return QStringLiteral("T([") + N::toText(ax) + u',' + N::toText(bx) + u',' + N::toText(cx) + QStringLiteral("][")
           + N::toText(ay) + u',' + N::toText(by) + u',' + N::toText(cy) + QStringLiteral("])");
}
