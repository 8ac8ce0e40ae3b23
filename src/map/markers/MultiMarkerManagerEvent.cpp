/*
 * Builds the event and copies it with its dynamic type kept; the copy points to the same manager.
 */
#include "map/markers/MultiMarkerManagerEvent.h"

MultiMarkerManagerEvent::MultiMarkerManagerEvent(const QString& type, IMarkerManager* markerManager)
    : Event(type), m_markerManager(markerManager)
{
}

std::unique_ptr<Event> MultiMarkerManagerEvent::clone() const
{
    return std::make_unique<MultiMarkerManagerEvent>(*this);
}
