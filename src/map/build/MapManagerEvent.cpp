/*
 * Builds start-up events from a type alone, so cloning needs nothing but that type.
 */
#include "map/build/MapManagerEvent.h"

MapManagerEvent::MapManagerEvent(const QString& type)
    : Event(type, false, false)
{
}

std::unique_ptr<Event> MapManagerEvent::clone() const
{
    return std::make_unique<MapManagerEvent>(type());
}
