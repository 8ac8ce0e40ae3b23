/*
 * Carries news of a marker set to its listeners; clone() copies the list of marker pointers and
 * shares the manager.
 */
#include "map/markers/MarkerManagerEvent.h"

MarkerManagerEvent::MarkerManagerEvent(const QString& type, MarkerManagerBase* markerManager,
                                       std::optional<IMarkerList> markers)
    : Event(type, false, false)
    , m_markerManager(markerManager)
    , m_markers(std::move(markers))
{
}

std::unique_ptr<Event> MarkerManagerEvent::clone() const
{
    return std::make_unique<MarkerManagerEvent>(type(), m_markerManager, m_markers);
}
