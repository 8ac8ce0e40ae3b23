#pragma once

#include "protocol/events/ManagerBase.h"

#include <QList>

#include <memory>

class MenuItem;

// What the shell needs of the base-map switcher; the map library implements
// it. A "onChange" switcher event dispatched on it switches the base map.
class ILayerSwitchManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;

    // While true the switcher builds its own "Google Maps" entry when the map is built.
    virtual void setLookUpServices(bool lookUp) = 0;
    // The "Google Maps" entry (children of type 12), or null.
    virtual std::shared_ptr<MenuItem> getGoogleMapsMenuItem() = 0;
    // The base-map entries.
    virtual void setMenuItems(const QList<std::shared_ptr<MenuItem>>& items) = 0;
};
