#pragma once

#include "protocol/model/SearchResultModel.h"

#include <QList>

#include <memory>
#include <optional>

class TextSearch;

// What the information at a point needs of the main results controller, which
// shows results on the map or in the results screen. The search subsystem
// provides it.
class IMainResultsController {
public:
    using TextSearchList = QList<std::shared_ptr<TextSearch>>;

    virtual ~IMainResultsController() = default;

    // None when no search is current.
    virtual std::shared_ptr<TextSearch> currentTextSearch() const = 0;
    virtual void setCurrentTextSearch(const std::shared_ptr<TextSearch>& search) = 0;
    // None removes the list.
    virtual void setTextSearches(const std::optional<TextSearchList>& searches) = 0;
    // None removes the results and their markers.
    virtual void setSearchResults(const std::optional<QList<SearchResultModelPtr>>& results) = 0;
};
