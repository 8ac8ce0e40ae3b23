/*
 * Pairs an event type with a message text, so that one class serves both failure names below.
 */
#pragma once

#include "protocol/Event.h"

// A GET loader failed; the message may be null.
class LoaderEvent : public Event {
public:
    static inline const QString IO_ERROR_EVENT = QStringLiteral("ioErrorEvent");
    static inline const QString SECURITY_ERROR_EVENT = QStringLiteral("securityErrorEvent");

    LoaderEvent(const QString& type, const QString& message = QString());

    const QString& message() const { return m_message; }

    // Copies through the concrete type, so the message is kept.
    std::unique_ptr<Event> clone() const override;

private:
    QString m_message;
};
