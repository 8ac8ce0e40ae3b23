/*
 * Prepares a SQL text once, binds named values on each run and collects rows, last insert id and
 * affected count. Parameters stay set between runs until replaced or cleared. execute() needs the
 * connection to be open, and the prepared query must be dropped before that connection's database
 * goes.
 */
#include "storage/CustomSQLStatement.h"

#include "protocol/Guid.h"
#include "storage/CustomSQLConnection.h"

#include <QSqlError>
#include <QSqlRecord>

namespace {
quint64 nextSerial()
{
    // Counting starts at 1, so the first statement does not get 0.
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
    m_parameters.insert(name, value);
}

bool CustomSQLStatement::execute(SQLResult& result, SQLError& error)
{
    // Failed runs are counted too.
    ++m_executions;
    if (!m_prepared) {
        m_query = QSqlQuery(m_connection->database());
        // Rows are read once and in order, so Qt need not cache them; this has to be set before
        // the query runs.
        m_query.setForwardOnly(true);
        if (!m_query.prepare(m_text)) {
            error = CustomSQLConnection::toError(m_query.lastError());
            // m_prepared stays false, so the next run prepares again.
            m_query = QSqlQuery();
            return false;
        }
        m_prepared = true;
    }
    // Runs of one statement mostly bind the same names: the placeholders are kept between them.
    const qsizetype count = m_parameters.size();
    // QVariantMap iterates in key order, so names can be compared by position. Going from {a, b}
    // to {a, c} binds :b to null, then :a and :c to their values.
    bool sameNames = count == m_boundNames.size();
    if (sameNames) {
        qsizetype i = 0;
        for (auto it = m_parameters.cbegin(); it != m_parameters.cend() && sameNames; ++it, ++i)
            sameNames = it.key() == m_boundNames.at(i);
    }
    if (!sameNames) {
        // Values of an earlier run must not leak into this one.
        for (qsizetype i = 0; i < m_boundNames.size(); ++i)
            if (!m_parameters.contains(m_boundNames.at(i)))
                m_query.bindValue(m_boundPlaceholders.at(i), QVariant());
        m_boundNames = m_parameters.keys();
        m_boundPlaceholders.clear();
        for (const QString& name : std::as_const(m_boundNames))
            m_boundPlaceholders << QLatin1Char(':') + name;
    }
    qsizetype i = 0;
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it, ++i)
        m_query.bindValue(m_boundPlaceholders.at(i), it.value());
    if (!m_query.exec()) {
        error = CustomSQLConnection::toError(m_query.lastError());
        m_query.finish();
        return false;
    }
    // A failure before this point leaves the caller's result as it was.
    result = SQLResult();
    const bool select = m_query.isSelect();
    if (select) {
        const QSqlRecord record = m_query.record();
        const int count = record.count();
        // When two columns share a name, the later one wins in the row's map.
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
            // Rows read before the failure are discarded, so the caller gets no partial result.
            result = SQLResult();
            m_query.finish();
            return false;
        }
    }
    // Read before finish(), which makes the query inactive.
    result.lastInsertRowID = m_query.lastInsertId().toLongLong();
    result.rowsAffected = m_query.numRowsAffected();
    // Leaves no read open on the connection between runs; a write ran to its end already.
    if (select)
        m_query.finish();
    return true;
}

// next() returns false both at the end and on an error; lastError() tells them apart. Rows before
// an error have already reached `onRow`.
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
