#include "storage/CustomSQLStatement.h"

#include "protocol/Guid.h"
#include "storage/CustomSQLConnection.h"

#include <QSqlError>
#include <QSqlRecord>

CustomSQLStatement::CustomSQLStatement(CustomSQLConnection* connection, QString text)
    : m_id(Guid::GetGuid()), m_text(std::move(text)), m_connection(connection)
{
}

void CustomSQLStatement::clearParameters()
{
    m_parameters.clear();
}

void CustomSQLStatement::setParameter(const QString& name, const QVariant& value)
{
    m_parameters.insert(name, value);
}

bool CustomSQLStatement::execute(SQLResult& result, SQLError& error)
{
    ++m_executions;
    if (!m_prepared) {
        m_query = QSqlQuery(m_connection->database());
        m_query.setForwardOnly(true);
        if (!m_query.prepare(m_text)) {
            error = CustomSQLConnection::toError(m_query.lastError());
            m_query = QSqlQuery();
            return false;
        }
        m_prepared = true;
    }
    // Values of an earlier run must not leak into this one.
    for (const QString& name : std::as_const(m_boundNames))
        if (!m_parameters.contains(name))
            m_query.bindValue(QLatin1Char(':') + name, QVariant());
    m_boundNames.clear();
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it) {
        m_query.bindValue(QLatin1Char(':') + it.key(), it.value());
        m_boundNames << it.key();
    }
    if (!m_query.exec()) {
        error = CustomSQLConnection::toError(m_query.lastError());
        m_query.finish();
        return false;
    }
    result = SQLResult();
    if (m_query.isSelect()) {
        const QSqlRecord record = m_query.record();
        const int count = record.count();
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << record.fieldName(i);
        const bool read = readRows(
            m_query,
            [&] {
                QVariantMap row;
                for (int i = 0; i < count; ++i)
                    row.insert(names.at(i), m_query.value(i));
                result.data.append(row);
            },
            error);
        if (!read) {
            result = SQLResult();
            m_query.finish();
            return false;
        }
    }
    result.lastInsertRowID = m_query.lastInsertId().toLongLong();
    result.rowsAffected = m_query.numRowsAffected();
    // Leaves no read open on the connection between runs.
    m_query.finish();
    return true;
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
