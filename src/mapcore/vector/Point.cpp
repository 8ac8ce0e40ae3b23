/*
 * Makes lists of new point objects from coordinates or from other points, and turns points into
 * text or plain values.
 */
#include "mapcore/vector/Point.h"

#include "protocol/util/NumberUtils.h"

#include <algorithm>

QString Point::toString() const
{
    return QStringLiteral("(x=%1, y=%2)").arg(NumberUtils::toText(x), NumberUtils::toText(y));
}

PointList Point::createList(std::span<const Point> coordinates)
{
    if (coordinates.empty())
        return PointList();
    const std::shared_ptr<Point[]> block = std::make_shared<Point[]>(coordinates.size());
    std::copy(coordinates.begin(), coordinates.end(), block.get());
    PointList list(qsizetype(coordinates.size()));
    PointPtr* out = list.data();
    // Each pointer shares ownership of the whole block, so one surviving point keeps the memory of
    // all of them.
    for (size_t i = 0; i < coordinates.size(); ++i)
        out[i] = PointPtr(block, block.get() + i);
    return list;
}

PointList Point::cloneList(const PointList& points)
{
    PointList copies;
    copies.reserve(points.size());
    // Null entries stay, so indices match the source list; toPointFs drops them, and its result
    // can be shorter.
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
