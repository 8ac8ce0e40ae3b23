#pragma once

#include <QString>

#include <memory>

class IProxSearchModel;
class MenuItem;
class ProxSearch;

// What the map library asks of the proximity-search manager; the search
// library implements it beside its own interface.
class IMapProxSearchManager {
public:
    virtual ~IMapProxSearchManager() = default;

    // The tree of searches the map screen offers.
    virtual IProxSearchModel* model() const = 0;

    // The selection-layer search of that name, else the first proximity search
    // (depth first) whose property has that value; none when there is none.
    virtual std::shared_ptr<ProxSearch> getProxSearchByProperty(const QString& value,
                                                                const QString& property = QStringLiteral("label")) = 0;
    // Switches the named search on or off when it exists and is not so already.
    virtual void tryToggleProxSearch(const QString& name, bool on) = 0;
    // Requests again every switched-on search.
    virtual void forceRefresh() = 0;
    // The entry of that name in the lists shown to the user; none when not listed.
    virtual std::shared_ptr<MenuItem> getMenuItemInPSLFromSearchName(const QString& name) = 0;
    // Recomputes the switched state and count of the named search's parent.
    virtual void applyParentRecursion(const QString& name) = 0;
};
