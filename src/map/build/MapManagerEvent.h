#pragma once

#include "protocol/events/Event.h"

#include <QString>

// The start-up steps of the map manager: the first extent has been taken in,
// the map has been built.
class MapManagerEvent : public Event {
public:
    static inline const QString ON_FIRST_EXTENT = QStringLiteral("onFirstExtent");
    static inline const QString ON_MAP_BUILT = QStringLiteral("onMapBuilt");

    explicit MapManagerEvent(const QString& type);
    std::unique_ptr<Event> clone() const override;
};
