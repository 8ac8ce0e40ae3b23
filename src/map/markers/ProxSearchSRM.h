#pragma once

#include "protocol/model/SearchResultModel.h"

#include <memory>

class ProxSearch;
class ProxSearchSRM;
using ProxSearchSRMPtr = std::shared_ptr<ProxSearchSRM>;

// One result of a proximity search with the search it belongs to: the model
// of its marker on the map.
class ProxSearchSRM {
public:
    ProxSearchSRM() = default;
    ProxSearchSRM(std::shared_ptr<ProxSearch> proxSearch, SearchResultModelPtr srm);

    const std::shared_ptr<ProxSearch>& proxSearch() const { return m_proxSearch; }
    void setProxSearch(std::shared_ptr<ProxSearch> proxSearch) { m_proxSearch = std::move(proxSearch); }
    const SearchResultModelPtr& srm() const { return m_srm; }
    void setSrm(SearchResultModelPtr srm) { m_srm = std::move(srm); }

private:
    std::shared_ptr<ProxSearch> m_proxSearch;
    SearchResultModelPtr m_srm;
};
