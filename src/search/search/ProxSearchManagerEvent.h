/*
 * Carries a search's name, its ProxSearch object and a cancel flag to the handler of the request;
 * the values are set at construction and only read afterwards.
 */
#pragma once

#include "protocol/events/Event.h"

#include <memory>

class ProxSearch;

// Asks the proximity-search manager for the results of one search.
class ProxSearchManagerEvent : public Event {
public:
    static inline const QString GET_PROX_SEARCH_RESULTS = QStringLiteral("getProxSearchResults");

    ProxSearchManagerEvent(const QString& type, const QString& searchName, std::shared_ptr<ProxSearch> proxSearch,
                           bool canBeCancelled = true, bool bubbles = false, bool cancelable = false);

    const QString& searchName() const { return m_searchName; }
    const std::shared_ptr<ProxSearch>& proxSearch() const { return m_proxSearch; }
    // Separate from the event's own cancelable flag: either can be set without the other.
    bool canBeCancelled() const { return m_canBeCancelled; }

    std::unique_ptr<Event> clone() const override;

private:
    QString m_searchName;
    // Shared ownership keeps the search alive while the event or a clone exists, even if the tree
    // is replaced meanwhile.
    std::shared_ptr<ProxSearch> m_proxSearch;
    bool m_canBeCancelled;
};
