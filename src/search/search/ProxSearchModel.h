#pragma once

#include "map/search/IProxSearchModel.h"

#include <QList>

#include <memory>

class MenuItem;

// The tree of proximity searches offered to the user. A new tree keeps the
// switched state of the top-level entries that the previous one had under the
// same label; deeper entries start switched off.
class ProxSearchModel : public IProxSearchModel {
    Q_OBJECT
public:
    explicit ProxSearchModel(QObject* parent = nullptr);

    QList<std::shared_ptr<MenuItem>> proxMenuItems() const override { return m_proxMenuItems; }
    // Replaces the tree, then dispatches "onProxSearchesChange".
    void setProxMenuItems(const QList<std::shared_ptr<MenuItem>>& items);

private:
    QList<std::shared_ptr<MenuItem>> m_proxMenuItems;
};
