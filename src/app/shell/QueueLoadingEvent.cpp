/*
 * Stores an empty message as a null string, and clones the event from its type alone.
 */
#include "app/shell/QueueLoadingEvent.h"

QueueLoadingEvent::QueueLoadingEvent(const QString& type, const QString& message)
    : Event(type, false, false)
    , m_message(message.isEmpty() ? QString() : message)
{
}

std::unique_ptr<Event> QueueLoadingEvent::clone() const
{
    return std::make_unique<QueueLoadingEvent>(type());
}
