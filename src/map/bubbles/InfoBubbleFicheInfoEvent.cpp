/*
 * Stores a link and its label beside the event's type; clone() rebuilds the event from its current
 * values, including changes made through the setters.
 */
#include "map/bubbles/InfoBubbleFicheInfoEvent.h"

InfoBubbleFicheInfoEvent::InfoBubbleFicheInfoEvent(const QString& type, QString link, QString linkLabel,
                                                   bool bubbles, bool cancelable)
    : Event(type, bubbles, cancelable)
    , m_link(std::move(link))
    , m_linkLabel(std::move(linkLabel))
{
}

std::unique_ptr<Event> InfoBubbleFicheInfoEvent::clone() const
{
    return std::make_unique<InfoBubbleFicheInfoEvent>(type(), m_link, m_linkLabel, bubbles(), cancelable());
}
