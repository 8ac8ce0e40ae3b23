#pragma once

#include "protocol/events/Event.h"

// Tells a multimedia panel to show or hide itself; no payload.
class MBEvent : public Event {
public:
    static inline const QString DISPLAY_COMPONENT = QStringLiteral("DisplayComponent");
    static inline const QString HIDE_COMPONENT = QStringLiteral("HideComponent");

    explicit MBEvent(const QString& type);

    std::unique_ptr<Event> clone() const override;
};
