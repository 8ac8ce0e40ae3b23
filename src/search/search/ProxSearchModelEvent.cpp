/*
 * Builds and clones the notice from its type and two flags, as it holds no data.
 */
#include "search/search/ProxSearchModelEvent.h"

ProxSearchModelEvent::ProxSearchModelEvent(const QString& type, bool bubbles, bool cancelable)
    : Event(type, bubbles, cancelable)
{
}

std::unique_ptr<Event> ProxSearchModelEvent::clone() const
{
    return std::make_unique<ProxSearchModelEvent>(type(), bubbles(), cancelable());
}
