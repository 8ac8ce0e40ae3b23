/*
 * Carries the map build's request handler as a borrowed pointer, which each clone shares.
 */
#include "map/build/MapBuilderEvent.h"

MapBuilderEvent::MapBuilderEvent(const QString& type, IRequestHandler* requestHandler)
    : Event(type), m_requestHandler(requestHandler)
{
}

std::unique_ptr<Event> MapBuilderEvent::clone() const
{
    return std::make_unique<MapBuilderEvent>(type(), m_requestHandler);
}
