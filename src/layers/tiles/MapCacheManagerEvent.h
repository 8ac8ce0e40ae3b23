/*
 * An event that adds no data to Event; its type string tells listeners what happened.
 */
#pragma once

#include "protocol/events/Event.h"

// A tile cache became ready.
class MapCacheManagerEvent : public Event {
public:
    static inline const QString ON_INIT_COMPLETE = QStringLiteral("onInitComplete");

    explicit MapCacheManagerEvent(const QString& type);

    std::unique_ptr<Event> clone() const override;
};
