#pragma once

#include "app/menu/MenuItem.h"
#include "protocol/events/Event.h"

#include <QString>

#include <optional>

// The extras list changed, or an entry that needs a login was accepted;
// dispatched on the extras manager.
class ExtrasManagerEvent : public Event {
public:
    static inline const QString ON_EXTRAS_ITEMS = QStringLiteral("onExtrasItems");
    static inline const QString ON_FUNC_NEED_LOGIN = QStringLiteral("onFuncNeedLogin");

    explicit ExtrasManagerEvent(const QString& type, std::optional<MenuItemList> items = std::nullopt);

    // The whole entry list, or none.
    const std::optional<MenuItemList>& items() const { return m_items; }

    std::unique_ptr<Event> clone() const override;

private:
    std::optional<MenuItemList> m_items;
};
