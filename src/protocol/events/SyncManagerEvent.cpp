/*
 * Stores the network state and copies the event under its own type, for a repeated dispatch.
 */
#include "protocol/events/SyncManagerEvent.h"

SyncManagerEvent::SyncManagerEvent(const QString& type, bool available)
    : Event(type, false, false), m_available(available)
{
}

std::unique_ptr<Event> SyncManagerEvent::clone() const
{
    return std::make_unique<SyncManagerEvent>(*this);
}
