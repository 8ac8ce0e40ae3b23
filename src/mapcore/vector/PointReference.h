#pragma once

#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/Point.h"

#include <QPointer>
#include <QString>

// A vertex, or a point on a segment, found by a hit test or a snap: the
// point, its geometry and its index (of the vertex, or of the segment's first
// vertex) in the geometry's pointsSys.
class PointReference {
public:
    // The five values are kept only when a point is given.
    explicit PointReference(const PointPtr& point = {}, Geometry* parentGeometry = nullptr, int index = -1,
                            bool isInnerRing = false, int indexInnerRing = -1);

    // The same point and geometry objects.
    PointReference clone() const { return *this; }
    // The five values joined by ", ", for logs.
    QString toString() const;

    PointPtr point;
    QPointer<Geometry> parentGeometry;
    int index = -1;
    bool isInnerRing = false;
    int indexInnerRing = -1;
};
