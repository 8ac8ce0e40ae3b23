#pragma once

#include "protocol/events/Event.h"

#include <QString>
#include <Qt>

#include <optional>

// The tool manager's request for a cursor, dispatched on the manager itself;
// a plain event.
class ToolManagerEvent : public Event {
public:
    static inline const QString ON_SET_CURSOR = QStringLiteral("onSetCursor");

    // Only "onSetCursor" keeps the cursor (none: the default cursor) and the flag.
    explicit ToolManagerEvent(const QString& type, std::optional<Qt::CursorShape> cursor = std::nullopt,
                              bool dontWait = false)
        : Event(type, false, false)
    {
        if (type == ON_SET_CURSOR) {
            m_cursor = cursor;
            m_dontWait = dontWait;
        }
    }

    std::optional<Qt::CursorShape> cursor() const { return m_cursor; }
    bool dontWait() const { return m_dontWait; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<ToolManagerEvent>(*this); }

private:
    std::optional<Qt::CursorShape> m_cursor;
    bool m_dontWait = false;
};
