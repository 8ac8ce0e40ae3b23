/*
 * Carries a failure's text in an event of type "error"; clone copies the concrete class, so the
 * text goes with the copy.
 */
#pragma once

#include "protocol/events/Event.h"

#include <QString>

// A command that failed, with its message.
class CommandErrorEvent : public Event {
public:
    static inline const QString ERROR = QStringLiteral("error");

    explicit CommandErrorEvent(const QString& text = QString()) : Event(ERROR, true, true), text(text) {}

    std::unique_ptr<Event> clone() const override { return std::make_unique<CommandErrorEvent>(*this); }

    QString text;
};
