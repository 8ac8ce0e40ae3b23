/*
 * Replaces the tree in a fixed order: switches are carried over by label, the new list is stored,
 * then the change is announced, so a listener reading the model finds the new tree.
 */
#include "search/search/ProxSearchModel.h"

#include "app/menu/MenuItem.h"
#include "search/search/ProxSearchModelEvent.h"

ProxSearchModel::ProxSearchModel(QObject* parent) : IProxSearchModel(parent) {}

void ProxSearchModel::setProxMenuItems(const QList<std::shared_ptr<MenuItem>>& items)
{
    // A new login brings a new tree: the top-level switches survive it.
    for (const std::shared_ptr<MenuItem>& item : items) {
        for (const std::shared_ptr<MenuItem>& old : std::as_const(m_proxMenuItems)) {
            // Null entries on either side are skipped; if the old tree repeats a label, its first
            // entry decides.
            if (old && item && old->label() == item->label()) {
                item->setToggled(old->toggled());
                break;
            }
        }
    }
    m_proxMenuItems = items;
    ProxSearchModelEvent changed(ProxSearchModelEvent::ON_PROX_SEARCHES_CHANGE);
    dispatchEvent(changed);
}
