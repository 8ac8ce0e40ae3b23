/*
 * Carries a shared pointer to the marker, so the event and its clones keep the marker alive.
 */
#include "map/markers/MarkerEvent.h"

MarkerEvent::MarkerEvent(const QString& type, IMarkerPtr marker, bool bubbles, bool cancelable)
    : Event(type, bubbles, cancelable)
    , m_marker(std::move(marker))
{
}

std::unique_ptr<Event> MarkerEvent::clone() const
{
    return std::make_unique<MarkerEvent>(type(), m_marker, bubbles(), cancelable());
}
