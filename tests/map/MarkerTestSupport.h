/*
 * Supplies marker tests with a registry double and short builders for search results, proximity
 * searches and the results that join the two.
 */
#pragma once

#include "app/menu/ProxSearch.h"
#include "map/markers/IMultiMarkerManager.h"
#include "map/markers/NonGraphicMarker.h"
#include "map/markers/ProxSearchSRM.h"
#include "protocol/model/SearchResultModel.h"

#include <memory>

// The registry as the marker managers see it: plain markers of a pin's size,
// or none while `give` is off.
class MarkerRegistryDouble : public IMultiMarkerManager {
public:
    IMarkerPtr getMarkerInstance(IMarkerManager*) override
    {
        // Counted before the check on give, so refused requests are included: two calls with give
        // off leave asked at 2.
        ++asked;
        if (!give)
            return nullptr;
        // A new marker for each call, so managers never share one.
        auto marker = std::make_shared<NonGraphicMarker>();
        marker->setWidth(20);
        marker->setHeight(30);
        return marker;
    }

    bool give = true;
    int asked = 0;
};

inline SearchResultModelPtr searchResult(const QString& nameRech, const QString& champGeo, double x, double y)
{
    auto result = std::make_shared<SearchResultModel>();
    result->setNameRech(nameRech);
    result->setChampGeo(champGeo);
    result->setCenterX(x);
    result->setCenterY(y);
    return result;
}

inline std::shared_ptr<ProxSearch> proxSearch(const QString& label)
{
    auto search = std::make_shared<ProxSearch>();
    search->setLabel(label);
    return search;
}

inline ProxSearchSRMPtr proxResult(const std::shared_ptr<ProxSearch>& search, const QString& champGeo, double x,
                                   double y)
{
    // Each result shares the given search and gets its own model, with the fixed search name srm;
    // only champGeo and the position tell results of one search apart.
    return std::make_shared<ProxSearchSRM>(search, searchResult(QStringLiteral("srm"), champGeo, x, y));
}
