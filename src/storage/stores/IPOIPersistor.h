#pragma once

#include "mapcore/geo/MapExtent.h"
#include "protocol/model/SearchResultModel.h"
#include "protocol/model/SearchResults.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

// The stored results of one proximity search.
class IPOIPersistor {
public:
    using ResultsHandler = std::function<void(const std::shared_ptr<SearchResults>& results)>;

    virtual ~IPOIPersistor() = default;
    // The points of the extent, borders included, but those already requested.
    virtual void getPOIItems(const MapExtent& extent, const QStringList& alreadyRequested, ResultsHandler handler) = 0;
    virtual void setPOIItems(const QList<SearchResultModelPtr>& results) = 0;
};
