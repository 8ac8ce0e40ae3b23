#pragma once

#include <QString>

// What the selection stores need of the marker groups, which sit above
// storage: the group of a selection's points, created empty and shown or
// hidden. The marker manager (or an adaptor of it) implements it.
class IPersistorMarkerManager {
public:
    virtual ~IPersistorMarkerManager() = default;

    // Creates and registers the group when it does not exist; adds no marker.
    virtual void addMarkerGroup(const QString& groupId) = 0;
    // Shows or hides the group's markers (creating the group when missing).
    virtual void setVisibility(const QString& groupId, bool visible) = 0;
};
