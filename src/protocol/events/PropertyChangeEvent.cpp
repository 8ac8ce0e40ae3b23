/*
 * Builds the event from a name and two values taken over by move; clone() copies all of it, the
 * Event part included.
 */
#include "protocol/events/PropertyChangeEvent.h"

#include <utility>

PropertyChangeEvent::PropertyChangeEvent(const QString& type, QString property, QVariant oldValue,
                                         QVariant newValue)
    : Event(type, false, false)
    , m_property(std::move(property))
    , m_oldValue(std::move(oldValue))
    , m_newValue(std::move(newValue))
{
}

std::unique_ptr<Event> PropertyChangeEvent::clone() const
{
    return std::make_unique<PropertyChangeEvent>(*this);
}
