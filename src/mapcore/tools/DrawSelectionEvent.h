#pragma once

#include "protocol/events/Event.h"

#include <QString>

// A selection shape finished by a selection drawing tool, on the map widget;
// a plain event.
class DrawSelectionEvent : public Event {
public:
    static inline const QString ON_DRAW_SELECTION_TOOL_ACTIVATED = QStringLiteral("onDrawSelectionToolActivated");
    static inline const QString ON_DRAW_SELECTION_FINISHED = QStringLiteral("onDrawSelectionFinished");

    explicit DrawSelectionEvent(const QString& type, bool addToSelection = false)
        : Event(type, false, false), m_addToSelection(addToSelection)
    {
    }

    // The shape adds to the current selection instead of replacing it.
    bool addToSelection() const { return m_addToSelection; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<DrawSelectionEvent>(*this); }

private:
    bool m_addToSelection;
};
