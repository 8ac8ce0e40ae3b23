/*
 * Gives a point a readable text and turns point lists into lists of clones or QPointF values.
 */
#include "mapcore/Point.h"

#include "protocol/NumberUtils.h"

QString Point::toString() const
{
    return QStringLiteral("(x=%1, y=%2)").arg(NumberUtils::toText(x), NumberUtils::toText(y));
}

// Null entries stay null, so indexes match the source; toPointFs() drops them instead.
PointList Point::cloneList(const PointList& points)
{
    PointList copies;
    copies.reserve(points.size());
    for (const PointPtr& p : points)
        copies.append(p ? p->clone() : PointPtr());
    return copies;
}

QList<QPointF> Point::toPointFs(const PointList& points)
{
    QList<QPointF> values;
    values.reserve(points.size());
    for (const PointPtr& p : points)
        if (p)
            values.append(p->toPointF());
    return values;
}
