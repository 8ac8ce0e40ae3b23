/*
 * Carries a menu entry and its classes; a clone shares the same entry objects, because shared
 * pointers are copied.
 */
#include "app/menu/AnalysisManagerEvent.h"

AnalysisManagerEvent::AnalysisManagerEvent(const QString& type, MenuItemPtr menuItem, MenuItemList children)
    : Event(type), m_menuItem(std::move(menuItem)), m_children(std::move(children))
{
}

std::unique_ptr<Event> AnalysisManagerEvent::clone() const
{
    return std::make_unique<AnalysisManagerEvent>(type(), m_menuItem, m_children);
}
