#pragma once

#include "protocol/events/Event.h"

// A value of the multimedia model was set (also when it did not change).
class MBModelEvent : public Event {
public:
    static inline const QString REPERTORIES_CHANGE = QStringLiteral("repertoriesChange");
    static inline const QString SELECTED_REPERTORY_CHANGE = QStringLiteral("selectedRepertoriesChange");

    explicit MBModelEvent(const QString& type);

    std::unique_ptr<Event> clone() const override;
};
