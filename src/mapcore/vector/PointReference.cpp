/*
 * Fills a hit or snap result only when there is a point, and writes it as log text.
 */
#include "mapcore/vector/PointReference.h"

#include "protocol/log/LogOrigin.h"

PointReference::PointReference(const PointPtr& p, Geometry* geometry, int i, bool innerRing, int innerIndex)
{
    // Without a point the member defaults stand, so toString gives "null, null, -1, false, -1"
    // even if a geometry was passed.
    if (!p)
        return;
    point = p;
    parentGeometry = geometry;
    index = i;
    isInnerRing = innerRing;
    indexInnerRing = innerIndex;
}

QString PointReference::toString() const
{
    const QString geometry = parentGeometry ? LogOrigin(parentGeometry.data()).className() : QStringLiteral("null");
    return QStringList{point ? point->toString() : QStringLiteral("null"), geometry, QString::number(index),
                       isInnerRing ? QStringLiteral("true") : QStringLiteral("false"),
                       QString::number(indexInnerRing)}
        .join(QStringLiteral(", "));
}
