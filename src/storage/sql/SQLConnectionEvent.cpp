/*
 * Builds a connection notice and clones it as its full type, so a copy held as an Event keeps its
 * error and operation.
 */
#include "storage/sql/SQLConnectionEvent.h"

SQLConnectionEvent::SQLConnectionEvent(const QString& type, SQLError error, QString operation)
    : Event(type), m_error(std::move(error)), m_operation(std::move(operation))
{
}

std::unique_ptr<Event> SQLConnectionEvent::clone() const
{
    return std::make_unique<SQLConnectionEvent>(*this);
}
