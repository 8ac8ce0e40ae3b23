/*
 * Builds the event and clones it; a clone's list points to the same entries.
 */
#include "app/menu/ExtrasManagerEvent.h"

ExtrasManagerEvent::ExtrasManagerEvent(const QString& type, std::optional<MenuItemList> items)
    : Event(type), m_items(std::move(items))
{
}

std::unique_ptr<Event> ExtrasManagerEvent::clone() const
{
    return std::make_unique<ExtrasManagerEvent>(type(), m_items);
}
