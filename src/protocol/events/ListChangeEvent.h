#pragma once

#include "protocol/events/Event.h"

// A pick in a list: the row picked and the row selected before it (-1 for none).
class ListChangeEvent : public Event {
public:
    static inline const QString CHANGE = QStringLiteral("change");

    ListChangeEvent(const QString& type, int oldIndex, int newIndex)
        : Event(type), m_oldIndex(oldIndex), m_newIndex(newIndex)
    {
    }

    int oldIndex() const { return m_oldIndex; }
    int newIndex() const { return m_newIndex; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<ListChangeEvent>(*this); }

private:
    int m_oldIndex;
    int m_newIndex;
};
