#pragma once

#include "protocol/events/Event.h"

class EventDispatcher;
class LogOrigin;

// A GET loader failed; the message may be null.
class LoaderEvent : public Event {
public:
    static inline const QString IO_ERROR_EVENT = QStringLiteral("ioErrorEvent");
    static inline const QString SECURITY_ERROR_EVENT = QStringLiteral("securityErrorEvent");

    LoaderEvent(const QString& type, const QString& message = QString());

    const QString& message() const { return m_message; }

    std::unique_ptr<Event> clone() const override;

    // Logs logText as an error from origin, then dispatches a LoaderEvent from target.
    static void fail(EventDispatcher& target, const LogOrigin& origin, const QString& method, const QString& logText,
                     const QString& type, const QString& message);

private:
    QString m_message;
};
