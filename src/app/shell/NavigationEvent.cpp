/*
 * Builds the navigation event from moved-in values and clones it by copy, so a clone keeps its
 * view id, data and params.
 */
#include "app/shell/NavigationEvent.h"

#include <utility>

NavigationEvent::NavigationEvent(const QString& type, QString viewId, QVariant data, QVariant params)
    : Event(type, false, false)
    , m_viewId(std::move(viewId))
    , m_data(std::move(data))
    , m_params(std::move(params))
{
}

std::unique_ptr<Event> NavigationEvent::clone() const
{
    return std::make_unique<NavigationEvent>(*this);
}
