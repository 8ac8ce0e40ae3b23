#pragma once

#include "app/ports/ITextSearchManager.h"
#include "map/search/MultiSuggestResult.h"

#include <QList>

#include <memory>

class ISearchView;

// The suggestion engine as the map screen uses it; the search library
// implements it and puts it in the application object's multiSuggestManager.
class IMultiSuggestManager : public ITextSearchManager {
    Q_OBJECT
public:
    // The text searches were replaced.
    static inline const QString ON_TEXT_SEARCHES_CHANGE = QStringLiteral("onTextSearchesChange");

    using ITextSearchManager::ITextSearchManager;

    // Listens to the view's SuggestEvent and fills its list.
    virtual void setSearchView(ISearchView* view) = 0;
    virtual void retrieveSearchResultsForSuggestion(const MultiSuggestResult& entry) = 0;
    // The application's text searches; empty until the functionality tree is read.
    virtual QList<std::shared_ptr<MenuItem>> textSearches() const = 0;
};
