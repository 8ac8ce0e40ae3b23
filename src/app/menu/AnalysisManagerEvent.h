#pragma once

#include "app/menu/MenuItem.h"
#include "protocol/events/Event.h"

#include <QString>

// The classes of an analysis entry were read; dispatched on the analysis manager.
class AnalysisManagerEvent : public Event {
public:
    static inline const QString ON_ADD_CHILDREN = QStringLiteral("onAddChildren");

    AnalysisManagerEvent(const QString& type, MenuItemPtr menuItem, MenuItemList children);

    const MenuItemPtr& menuItem() const { return m_menuItem; }
    const MenuItemList& children() const { return m_children; }

    std::unique_ptr<Event> clone() const override;

private:
    MenuItemPtr m_menuItem;
    MenuItemList m_children;
};
