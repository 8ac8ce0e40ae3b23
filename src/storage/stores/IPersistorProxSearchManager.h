#pragma once

#include <QString>

// What the selection stores need of the proximity-search manager, which sits
// above storage. The manager (or an adaptor of it) implements it.
class IPersistorProxSearchManager {
public:
    virtual ~IPersistorProxSearchManager() = default;

    // Forgets what every search already asked for; with `refresh`, asks again later.
    virtual void reset(bool refresh = false) = 0;
    // Asks for the results of every search that exists only on the device.
    virtual void launchToggledSelectionProxSearch() = 0;
    // Enters, under the name, a search entry labelled with it among the
    // searches that exist only on the device.
    virtual void addFakeProxSearch(const QString& searchName) = 0;
    virtual void getProxSearchResultsForSearchName(const QString& name, bool cancelable = true) = 0;
};
