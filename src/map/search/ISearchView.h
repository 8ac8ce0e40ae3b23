#pragma once

#include "map/search/MultiSuggestResult.h"
#include "protocol/events/EventDispatcher.h"

#include <QList>
#include <QString>

// The host of the search field, as the suggestion engine drives it. It
// dispatches SuggestEvent on itself.
class ISearchView : public EventDispatcher {
public:
    ~ISearchView() override = default;

    // Empties the list of suggestions.
    virtual void resetSuggestions() = 0;
    // Appends one block, its header first.
    virtual void addToDataProvider(const QList<MultiSuggestResult>& items) = 0;
    virtual QString getEnteredText() const = 0;
};
