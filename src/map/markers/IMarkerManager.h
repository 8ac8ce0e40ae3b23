#pragma once

#include "map/markers/IMarker.h"
#include "protocol/events/ManagerBase.h"

#include <QString>

class Event;

// One set of markers kept placed over the map.
class IMarkerManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;

    // The id under which the registry keeps the set.
    virtual QString id() const = 0;
    virtual IMarkerPtr getMarkerById(const QString& id) const = 0;
    // Without an id: none. A marker of that id already there takes the new
    // model and is returned only when `returnExisting`.
    virtual IMarkerPtr addMarker(const MarkerModel& model, const QString& id, bool noRefresh = false,
                                 bool returnExisting = false) = 0;
    virtual void removeMarker(const QString& id) = 0;
    virtual void removeAllMarkers() = 0;
    virtual void setVisibility(bool visible) = 0;
    // The last three take an optional event so that they can listen to events.
    virtual void switchPinsVisibility(Event* event = nullptr) = 0;
    virtual void refreshMarkersPosition(Event* event = nullptr) = 0;
    virtual void hideAll(Event* event = nullptr) = 0;
};
