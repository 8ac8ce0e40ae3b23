#pragma once

#include "protocol/events/ManagerBase.h"

#include <QList>

#include <memory>

class MenuItem;

// The proximity searches offered on the map, as the map screen reads them;
// the search library implements it.
class IProxSearchModel : public ManagerBase {
    Q_OBJECT
public:
    // The collection of proximity menu entries was replaced.
    static inline const QString ON_PROX_SEARCHES_CHANGE = QStringLiteral("onProxSearchesChange");

    using ManagerBase::ManagerBase;

    // Top-level entries (ProxSearch), empty at start.
    virtual QList<std::shared_ptr<MenuItem>> proxMenuItems() const = 0;
};
