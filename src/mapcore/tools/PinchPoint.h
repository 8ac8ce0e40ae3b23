#pragma once

#include <QPointF>

#include <optional>

// One finger of a pinch: its last position in widget pixels and its touch id.
class PinchPoint {
public:
    PinchPoint() = default;
    PinchPoint(const QPointF& point, int pointId) : point(point), pointId(pointId) {}

    std::optional<QPointF> point;
    int pointId = -1;
};
