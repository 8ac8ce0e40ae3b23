/*
 * Keeps a SQL text with its named values and hands both to its connection to run, while readRows
 * drains a query and reports a failed read through the caller's error.
 */
#include "storage/sql/CustomSQLStatement.h"

#include "protocol/util/Guid.h"
#include "storage/sql/CustomSQLConnection.h"

#include <QSqlError>

namespace {
quint64 nextSerial()
{
    // Raised before it is returned, so the first serial is 1.
    static quint64 serial = 0;
    return ++serial;
}
}

CustomSQLStatement::CustomSQLStatement(CustomSQLConnection* connection, QString text)
    : m_id(Guid::GetGuid()), m_serial(nextSerial()), m_text(std::move(text)), m_connection(connection)
{
}

void CustomSQLStatement::clearParameters()
{
    m_parameters.clear();
}

void CustomSQLStatement::setParameter(const QString& name, const QVariant& value)
{
    // Setting a name again replaces its value.
    m_parameters.insert(name, value);
}

bool CustomSQLStatement::execute(SQLResult& result, SQLError& error)
{
    // Counted before the run, so a failed one counts too.
    ++m_executions;
    return m_connection->executeNow(m_serial, m_text, m_parameters, result, error);
}

bool CustomSQLStatement::readRows(QSqlQuery& query, const std::function<void()>& onRow, SQLError& error)
{
    while (query.next())
        if (onRow)
            onRow();
    if (query.lastError().type() != QSqlError::NoError) {
        error = CustomSQLConnection::toError(query.lastError());
        return false;
    }
    return true;
}
