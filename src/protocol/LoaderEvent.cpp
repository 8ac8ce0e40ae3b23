/*
 * Builds the event with two false flags for Event, and copies it.
 */
#include "protocol/LoaderEvent.h"

LoaderEvent::LoaderEvent(const QString& type, const QString& message)
    : Event(type, false, false), m_message(message)
{
}

std::unique_ptr<Event> LoaderEvent::clone() const
{
    return std::make_unique<LoaderEvent>(*this);
}
