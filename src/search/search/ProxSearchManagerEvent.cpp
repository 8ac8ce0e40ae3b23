/*
 * Builds and copies the request for one search's results; a clone shares the ProxSearch object
 * with its source instead of duplicating it.
 */
#include "search/search/ProxSearchManagerEvent.h"

#include "app/menu/ProxSearch.h"

ProxSearchManagerEvent::ProxSearchManagerEvent(const QString& type, const QString& searchName,
                                               std::shared_ptr<ProxSearch> proxSearch, bool canBeCancelled,
                                               bool bubbles, bool cancelable)
    : Event(type, bubbles, cancelable)
    , m_searchName(searchName)
    , m_proxSearch(std::move(proxSearch))
    , m_canBeCancelled(canBeCancelled)
{
}

std::unique_ptr<Event> ProxSearchManagerEvent::clone() const
{
    // Every field passes through the constructor again, so a field added to the class has to be
    // added here or clones lose it.
    return std::make_unique<ProxSearchManagerEvent>(type(), m_searchName, m_proxSearch, m_canBeCancelled, bubbles(),
                                                    cancelable());
}
