/*
 * Builds the event from its type and hands out independent copies through the base class.
 */
#include "layers/tiles/MapCacheManagerEvent.h"

MapCacheManagerEvent::MapCacheManagerEvent(const QString& type) : Event(type, false, false) {}

std::unique_ptr<Event> MapCacheManagerEvent::clone() const
{
    return std::make_unique<MapCacheManagerEvent>(*this);
}
