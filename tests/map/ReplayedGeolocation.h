#pragma once

#include "map/IGeolocationManager.h"

#include <QPointF>

#include <optional>

// Device positions replayed by a test.
class ReplayedGeolocation : public IGeolocationManager {
public:
    bool isSupported() const override { return true; }
    void getGeolocation() override { ++requests; }
    std::optional<QPointF> latestPosition() const override { return position; }
    // A new position, as the sensor shows it.
    void show(const QPointF& p)
    {
        position = p;
        Event shown(ON_GEOLOCATION);
        dispatchEvent(shown);
    }

    int requests = 0;
    std::optional<QPointF> position;
};
