#pragma once

#include "protocol/events/Event.h"

// A new position was shown; listeners read `latestPosition` of the manager.
class GeolocationManagerEvent : public Event {
public:
    // The same type as IGeolocationManager::ON_GEOLOCATION, for the map screen.
    static inline const QString ON_GEOLOCATION = QStringLiteral("onGeolocation");

    explicit GeolocationManagerEvent(const QString& type = ON_GEOLOCATION) : Event(type) {}

    std::unique_ptr<Event> clone() const override { return std::make_unique<GeolocationManagerEvent>(*this); }
};
