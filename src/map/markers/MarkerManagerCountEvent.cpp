/*
 * Carries the marker count of one set to its listeners; clone() copies the type, manager pointer
 * and count.
 */
#include "map/markers/MarkerManagerCountEvent.h"

MarkerManagerCountEvent::MarkerManagerCountEvent(const QString& type, IMarkerManager* markerManager, int count)
    : Event(type, false, false)
    , m_markerManager(markerManager)
    , m_count(count)
{
}

std::unique_ptr<Event> MarkerManagerCountEvent::clone() const
{
    return std::make_unique<MarkerManagerCountEvent>(type(), m_markerManager, m_count);
}
