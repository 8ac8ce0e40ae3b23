#pragma once

#include "app/menu/MenuItem.h"
#include "protocol/events/Event.h"

#include <QString>

// A base map was chosen; dispatched on the layer-switch manager, which switches to it.
class MapTypesSwitcherEvent : public Event {
public:
    static inline const QString ON_CHANGE = QStringLiteral("onChange");

    MapTypesSwitcherEvent(const QString& type, MenuItemPtr menuItem);

    const MenuItemPtr& menuItem() const { return m_menuItem; }

    std::unique_ptr<Event> clone() const override;

private:
    MenuItemPtr m_menuItem;
};
