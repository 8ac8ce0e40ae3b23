#pragma once

#include "map/search/IMultiSuggestManager.h"
#include "protocol/events/Event.h"

#include <QString>

// What the suggestion manager dispatches on itself.
class MultiSuggestManagerEvent : public Event {
public:
    // One toggled text search is to be answered for a text; the manager's
    // own constructor listens to it.
    static inline const QString GET_TEXT_SEARCH_RESULTS = QStringLiteral("getTextSearchResults");
    static inline const QString ON_TEXT_SEARCHES_CHANGE = IMultiSuggestManager::ON_TEXT_SEARCHES_CHANGE;

    explicit MultiSuggestManagerEvent(const QString& type, const QString& searchName = QString(),
                                      const QString& searchText = QString(),
                                      const QString& searchFilterName = QString());

    std::unique_ptr<Event> clone() const override;

    QString searchName;
    QString searchText;
    QString searchFilterName;
};
