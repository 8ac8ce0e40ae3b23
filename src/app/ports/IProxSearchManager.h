#pragma once

#include "protocol/events/ManagerBase.h"

#include <QList>
#include <QString>

#include <memory>

class MenuItem;
class SearchResultModel;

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
    // Forgets what every search received and empties their markers; with
    // `refresh`, asks again a little later.
    virtual void reset(bool refresh = false) = 0;
    // Highlights (or not) the proximity marker of that object; with `refresh`
    // its set is redrawn.
    virtual void setMarkerAsHighlighted(const SearchResultModel& result, bool highlighted, bool refresh = false) = 0;
};
