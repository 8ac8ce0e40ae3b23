/*
 * Takes both shared pointers by value and moves them into the members.
 */
#include "map/markers/ProxSearchSRM.h"

#include "app/menu/ProxSearch.h"

ProxSearchSRM::ProxSearchSRM(std::shared_ptr<ProxSearch> proxSearch, SearchResultModelPtr srm)
    : m_proxSearch(std::move(proxSearch))
    , m_srm(std::move(srm))
{
}
