#pragma once

#include "protocol/ManagerBase.h"

#include <QList>
#include <QString>

#include <memory>

class MenuItem;

// What the functionality tree hands to the proximity searches; the search
// library implements it.
class IProxSearchManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;

    // Replaces the proximity-search tree (entries are proximity searches).
    virtual void setProxMenuItems(const QList<std::shared_ptr<MenuItem>>& items) = 0;
    // Adds the name once to the start-up searches.
    virtual void addStartupProxSearchName(const QString& name) = 0;
};
