/*
 * Builds the model's change events; clone() keeps their concrete type.
 */
#include "plugins/multimedia/MBModelEvent.h"

MBModelEvent::MBModelEvent(const QString& type) : Event(type) {}

std::unique_ptr<Event> MBModelEvent::clone() const
{
    return std::make_unique<MBModelEvent>(*this);
}
