/*
 * Builds menu events and copies them; the QVariant constructor turns its argument into an entry,
 * then delegates to the other constructor.
 */
#include "app/menu/MenuOrvikEvent.h"

#include <utility>

MenuOrvikEvent::MenuOrvikEvent(const QString& type, MenuItemPtr menuItem, bool bubbles, bool cancelable)
    : Event(type, bubbles, cancelable), m_menuItem(std::move(menuItem))
{
}

MenuOrvikEvent::MenuOrvikEvent(const QString& type, const QVariant& argument, bool bubbles, bool cancelable)
    : MenuOrvikEvent(type, MenuItem::fromVariant(argument), bubbles, cancelable)
{
}

std::unique_ptr<Event> MenuOrvikEvent::clone() const
{
    // The copy shares the same menu entry.
    return std::make_unique<MenuOrvikEvent>(*this);
}
