/*
 * Builds the event for a completed exchange from its answer text and HTTP status, and copies it on
 * demand.
 */
#include "protocol/net/RequestManagerEvent.h"

#include <utility>

RequestManagerEvent::RequestManagerEvent(const QString& type, QString response, int httpStatus)
    : Event(type, false, true), m_response(std::move(response)), m_httpStatus(httpStatus)
{
}

std::unique_ptr<Event> RequestManagerEvent::clone() const
{
    return std::make_unique<RequestManagerEvent>(*this);
}
