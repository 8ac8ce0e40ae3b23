/*
 * Builds the zoom event; clone() passes the type, extent and both flags back through the
 * constructor, so the copy keeps its extent.
 */
#include "map/markers/ClusterMarkerEvent.h"

ClusterMarkerEvent::ClusterMarkerEvent(const QString& type, std::optional<MapExtent> mapExtent, bool bubbles,
                                       bool cancelable)
    : Event(type, bubbles, cancelable)
    , m_mapExtent(std::move(mapExtent))
{
}

std::unique_ptr<Event> ClusterMarkerEvent::clone() const
{
    return std::make_unique<ClusterMarkerEvent>(type(), m_mapExtent, bubbles(), cancelable());
}
