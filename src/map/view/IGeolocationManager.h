#pragma once

#include "protocol/events/ManagerBase.h"

#include <QPointF>

#include <optional>

// The device position as the map screen uses it; the geolocation library
// implements it.
class IGeolocationManager : public ManagerBase {
    Q_OBJECT
public:
    // A new position was shown, after latestPosition() changed.
    static inline const QString ON_GEOLOCATION = QStringLiteral("onGeolocation");

    using ManagerBase::ManagerBase;

    // A sensor or the external relay can give positions.
    virtual bool isSupported() const = 0;
    // Starts (or replays) positioning; each position is shown on the map.
    virtual void getGeolocation() = 0;
    // The last position shown, in map units; none before the first.
    virtual std::optional<QPointF> latestPosition() const = 0;
};
