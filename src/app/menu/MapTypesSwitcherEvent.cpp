/*
 * Carries the chosen entry by shared pointer, so a clone refers to that same entry.
 */
#include "app/menu/MapTypesSwitcherEvent.h"

MapTypesSwitcherEvent::MapTypesSwitcherEvent(const QString& type, MenuItemPtr menuItem)
    : Event(type), m_menuItem(std::move(menuItem))
{
}

std::unique_ptr<Event> MapTypesSwitcherEvent::clone() const
{
    return std::make_unique<MapTypesSwitcherEvent>(type(), m_menuItem);
}
