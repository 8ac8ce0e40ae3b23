/*
 * Carries a bubble, its result and a link from sender to listener. clone() copies every field, so
 * a relayed copy says the same; the bubble pointer is not owned and must still be valid when read.
 */
#include "map/bubbles/InfoBubbleEvent.h"

InfoBubbleEvent::InfoBubbleEvent(const QString& type, IInfoBubble* infoBubble, SearchResultModelPtr searchResultModel,
                                 QString linkValue, bool bubbles, bool cancelable)
    : Event(type, bubbles, cancelable)
    , m_infoBubble(infoBubble)
    , m_searchResultModel(std::move(searchResultModel))
    , m_linkValue(std::move(linkValue))
{
}

std::unique_ptr<Event> InfoBubbleEvent::clone() const
{
    return std::make_unique<InfoBubbleEvent>(type(), m_infoBubble, m_searchResultModel, m_linkValue, bubbles(),
                                             cancelable());
}
