/*
 * Builds the panel events; clone() copies one with its concrete type.
 */
#include "plugins/multimedia/MBEvent.h"

MBEvent::MBEvent(const QString& type) : Event(type) {}

std::unique_ptr<Event> MBEvent::clone() const
{
    return std::make_unique<MBEvent>(*this);
}
