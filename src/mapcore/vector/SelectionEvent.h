#pragma once

#include "protocol/events/Event.h"

// The selection manager's announcement that the selection changed.
class SelectionEvent : public Event {
public:
    static inline const QString ON_SELECTION_CHANGED = QStringLiteral("onSelectionChanged");

    explicit SelectionEvent(const QString& type) : Event(type) {}

    std::unique_ptr<Event> clone() const override { return std::make_unique<SelectionEvent>(type()); }
};
