#pragma once

#include "protocol/events/ManagerBase.h"

#include <QList>

#include <memory>

class MenuItem;

// What the functionality tree hands to the suggestions; the search library
// implements it.
class ITextSearchManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;

    // Replaces the text searches (entries are text searches).
    virtual void setTextSearches(const QList<std::shared_ptr<MenuItem>>& items) = 0;
};
