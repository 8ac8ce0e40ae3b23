#pragma once

#include "protocol/events/Event.h"

#include <QString>

// A completed command exchange, before triage; a listener that cancels it
// claims the answer.
class RequestManagerEvent : public Event {
public:
    static inline const QString ON_RESPONSE = QStringLiteral("onResponseEvent");

    RequestManagerEvent(const QString& type, QString response, int httpStatus);

    // The answer text.
    const QString& response() const { return m_response; }
    int httpStatus() const { return m_httpStatus; }

    std::unique_ptr<Event> clone() const override;

private:
    QString m_response;
    int m_httpStatus;
};
