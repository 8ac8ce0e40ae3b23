#pragma once

#include "storage/sql/SQLError.h"
#include "storage/sql/SQLResult.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class CustomSQLConnection;

// One prepared statement: a SQL text bound to one connection, with named
// parameters. It is prepared on first execution and reused afterwards; the
// prepared form lives with the connection, on the thread that runs it.
class CustomSQLStatement {
public:
    CustomSQLStatement(CustomSQLConnection* connection, QString text);

    // Unique for the run; keys the pending handler of the statement.
    const QString& id() const { return m_id; }
    // Unique for the run too, cheaper to look up by.
    quint64 serial() const { return m_serial; }
    const QString& text() const { return m_text; }
    CustomSQLConnection* connection() const { return m_connection; }
    bool executing() const { return m_executing > 0; }
    // Counted: the statements of a chain run one after the other on one statement.
    void setExecuting(bool executing) { m_executing += executing ? 1 : -1; }
    // How often it was run; the cache's reuse can be told from it.
    int executions() const { return m_executions; }
    // Counts a run handed to the connection's thread.
    void countExecution() { ++m_executions; }

    void clearParameters();
    // `name` without its colon.
    void setParameter(const QString& name, const QVariant& value);
    // All parameters at once, names without their colon.
    void setParameters(const QVariantMap& parameters) { m_parameters = parameters; }
    const QVariantMap& parameters() const { return m_parameters; }

    // Runs now on a synchronous connection's database.
    bool execute(SQLResult& result, SQLError& error);

    // Every row of an executed query, `onRow` called on each. A loop that
    // stops early (a damaged page, a lost connection) is a failure: the engine
    // only says so after the last row it could give.
    static bool readRows(QSqlQuery& query, const std::function<void()>& onRow, SQLError& error);

private:
    QString m_id;
    quint64 m_serial;
    QString m_text;
    CustomSQLConnection* m_connection;
    int m_executing = 0;
    int m_executions = 0;
    QVariantMap m_parameters;
};
