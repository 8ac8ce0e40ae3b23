#pragma once

#include "protocol/events/Event.h"

// What a pop-up hands to whoever waits for it to close: a commit flag and a
// data text (the answer of a confirmation, null when there is none).
class PopUpCloseEvent : public Event {
public:
    static inline const QString CLOSE = QStringLiteral("close");

    explicit PopUpCloseEvent(const QString& type, bool commit = false, const QString& data = QString())
        : Event(type), m_commit(commit), m_data(data)
    {
    }

    bool commit() const { return m_commit; }
    const QString& data() const { return m_data; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<PopUpCloseEvent>(*this); }

private:
    bool m_commit;
    QString m_data;
};
