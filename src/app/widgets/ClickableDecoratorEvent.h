#pragma once

#include "protocol/events/Event.h"

#include <QVariant>

// A tap on a two-zone list row, dispatched on the list that owns the row:
// index 0 for the main zone (or the list image), 1 for the decorator zone.
class ClickableDecoratorEvent : public Event {
public:
    static inline const QString ON_CLICK = QStringLiteral("onClick");
    static constexpr int MAIN_ZONE = 0;
    static constexpr int DECORATOR_ZONE = 1;

    explicit ClickableDecoratorEvent(const QString& type, const QVariant& data = QVariant(), int idx = -1)
        : Event(type), m_data(data), m_idx(idx)
    {
    }

    const QVariant& data() const { return m_data; }
    int idx() const { return m_idx; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<ClickableDecoratorEvent>(*this); }

private:
    QVariant m_data;
    int m_idx;
};
