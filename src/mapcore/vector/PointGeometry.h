#pragma once

#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/GeometryType.h"

// A point: its first map vertex. Vertex handles of edited features hold one.
class PointGeometry : public Geometry {
    Q_OBJECT
public:
    // Side of the envelope of a point, in map units.
    static constexpr double ENVELOPE_SIZE = 1e-7;

    explicit PointGeometry(Feature* feature = nullptr, const PointList& points = {}, bool isHole = false);

    int geometryType() const override { return GeometryType::POINT; }

    double getSurface(const QString&) override { return -1; }
    double getPerimeter(const QString&) override { return -1; }
    // Computed at every read.
    std::optional<QRectF> envelope() override;
    // Nothing while selected.
    std::optional<PointList> getSnappablePoints() const override;
    Geometry* clone() override;
};
