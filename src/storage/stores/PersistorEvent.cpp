/*
 * Builds the stores' event and copies it whole, count and error text included, for clone().
 */
#include "storage/stores/PersistorEvent.h"

PersistorEvent::PersistorEvent(const QString& type, int count, QString errorText)
    : Event(type), m_count(count), m_errorText(std::move(errorText))
{
}

std::unique_ptr<Event> PersistorEvent::clone() const
{
    return std::make_unique<PersistorEvent>(*this);
}
