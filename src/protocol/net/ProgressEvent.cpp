/*
 * Carries the byte counts of a transfer; clone copies the whole object, so both counts survive.
 */
#include "protocol/net/ProgressEvent.h"

ProgressEvent::ProgressEvent(const QString& type, qint64 bytesLoaded, qint64 bytesTotal)
    : Event(type, false, false), m_bytesLoaded(bytesLoaded), m_bytesTotal(bytesTotal)
{
}

std::unique_ptr<Event> ProgressEvent::clone() const
{
    return std::make_unique<ProgressEvent>(*this);
}
