/*
 * Runs SQL text through statement objects cached by connection and text. A synchronous call
 * executes at once and returns its result. An asynchronous one records a pending entry under the
 * statement's serial, queues work that finds the entry by that serial, and ends in finish(), which
 * hands over the answer and then frees the statement. When a connection closes, its statements are
 * destroyed but the pending entries stay, so the queued work can still answer null.
 */
#include "storage/StatementPool.h"

#include "protocol/DebugLogger.h"
#include "storage/StorageEnvironment.h"

namespace {
const QString STATEMENT = QStringLiteral("statement");
}

StatementPool* StatementPool::getInstance()
{
    // Never destroyed: at exit the driver's registry may already be gone.
    static StatementPool* instance = new StatementPool();
    return instance;
}

// A statement is free when it is neither executing nor pending. Two asynchronous runs of one text
// queued back to back therefore get two statements, and a third run made after both have finished
// reuses the first. The cache owns the returned pointer.
CustomSQLStatement* StatementPool::freeStatement(CustomSQLConnection* connection, const QString& sql)
{
    auto it = m_cache.find(connection);
    if (it == m_cache.end()) {
        ConnectionCache cache;
        // Statements die with their connection's handle.
        cache.closing = QObject::connect(connection, &CustomSQLConnection::closing, this,
                                         [this, connection] { dropConnection(connection); });
        it = m_cache.emplace(connection, std::move(cache)).first;
    }
    // Runs of one store mostly repeat the text they ran last, as the same string.
    ConnectionCache& cache = it->second;
    // Compares the buffer address and length, not the characters. An equal text in another buffer
    // only costs the map lookup below. Because lastSql shares the buffer, its address cannot be
    // reused for another text while it is remembered.
    const bool sameText = cache.lastList && sql.constData() == cache.lastSql.constData()
                          && sql.size() == cache.lastSql.size();
    if (!sameText) {
        // An unordered_map keeps the addresses of its elements when it grows, so lastList stays
        // valid as other texts are added.
        cache.lastList = &cache.bySql[sql];
        cache.lastSql = sql;
    }
    StatementList& list = *cache.lastList;
    for (const auto& statement : list)
        if (!statement->executing() && !m_pending.contains(statement->serial()))
            return statement.get();
    list.push_back(std::make_unique<CustomSQLStatement>(connection, sql));
    return list.back().get();
}

std::optional<SQLResult> StatementPool::processStatement(const ConnectionPtr& connection, const QString& sql,
                                                         const QVariantMap& parameters, Handler handler)
{
    if (!connection)
        return std::nullopt;
    if (connection->isClosed()) {
        // Nothing runs on it any more; an asynchronous caller still hears of it.
        if (connection->isAsync()) {
            // Copied so that the queued work needs nothing from the connection itself.
            const QString path = connection->filePath();
            connection->enqueue({}, [this, handler, sql, path] {
                logAsyncError(QString(), SQLError(QStringLiteral("Error BDD non connectée"), path), sql);
                if (handler)
                    handler(std::nullopt);
            });
        } else {
            DebugLogger::error(QStringLiteral("Error BDD non connectée"), "StatementPool", "processStatement");
        }
        return std::nullopt;
    }
    CustomSQLStatement* statement = freeStatement(connection.get(), sql);
    statement->setParameters(parameters);

    if (connection->isAsync()) {
        const quint64 serial = statement->serial();
        // Marked before queueing, so another call with the same text cannot pick this statement
        // and replace its parameters before it has run.
        statement->setExecuting(true);
        m_pending.insert(serial, Pending{std::move(handler), statement, statement->id(), sql, connection->filePath()});
        // The work carries only the serial: what it needs stays with the pending entry.
        connection->enqueue(
            [this, serial] {
                auto it = m_pending.find(serial);
                // The entry is gone when reset() ran in the meantime.
                if (it == m_pending.end())
                    return;
                // Null when the connection closed after the work was queued; the path for the
                // error then comes from the entry.
                CustomSQLStatement* statement = it->statement;
                SQLResult result;
                SQLError error;
                if (statement && statement->execute(result, error)) {
                    finish(serial, result, error);
                    return;
                }
                if (statement)
                    statement->connection()->reportDamage(error, STATEMENT);
                else
                    error = SQLError(QStringLiteral("Error BDD non connectée"), it->path);
                finish(serial, std::nullopt, error);
            },
            [this, serial] {
                // Executes nothing: the caller just gets null and the error is logged.
                auto it = m_pending.find(serial);
                if (it != m_pending.end())
                    finish(serial, std::nullopt, SQLError(QStringLiteral("Error BDD non connectée"), it->path));
            });
        return std::nullopt;
    }

    if (!connection->connected()) {
        DebugLogger::error(QStringLiteral("Error BDD non connectée"), "StatementPool", "processStatement");
        return std::nullopt;
    }
    SQLResult result;
    SQLError error;
    const bool ok = statement->execute(result, error);
    // Cleared on success and failure alike, so the cached statement does not hold this call's
    // values between runs.
    statement->clearParameters();
    if (!ok) {
        connection->reportDamage(error, STATEMENT);
        // Of the failures handled here, only a malformed database raises a message for the user;
        // the others are just logged.
        if (error.isMalformed())
            StorageEnvironment::alert(CORRUPT_FILE_MESSAGE);
        DebugLogger::error(QStringLiteral("Error message: ") + error.message, "StatementPool", "processStatement");
        DebugLogger::error(QStringLiteral("Details: ") + error.details, "StatementPool", "processStatement");
        return std::nullopt;
    }
    return result;
}

void StatementPool::finish(quint64 serial, const std::optional<SQLResult>& result, const SQLError& error)
{
    auto it = m_pending.find(serial);
    if (it == m_pending.end())
        return;
    if (!result)
        logAsyncError(it->id, error, it->sql);
    // Its entry stays until the answer is handed over; the handler is not needed there.
    const Handler handler = std::move(it->handler);
    // The handler may run further statements, which can rehash m_pending, or close the connection.
    // The iterator is therefore not used after this call but looked up again. The statement still
    // counts as busy here, so a nested run of the same text gets another one.
    if (handler)
        handler(result);
    // Free again only once its answer has been handed over.
    it = m_pending.find(serial);
    if (it == m_pending.end())
        return;
    // Null when the connection closed before or during the handler; the statement no longer exists
    // then.
    if (CustomSQLStatement* statement = it->statement) {
        statement->setExecuting(false);
        statement->clearParameters();
    }
    m_pending.erase(it);
}

void StatementPool::logAsyncError(const QString& id, const SQLError& error, const QString& sql)
{
    DebugLogger::error(QStringLiteral("Erreur lors de la req SQL [id::") + id + QStringLiteral("] ") + error.message
                           + QLatin1Char('(') + error.details + QStringLiteral(") ") + sql,
                       "StatementPool", "processStatement");
}

// Pending entries lose their pointer before the erase destroys the statements, but keep their
// handler and path for the null answer.
void StatementPool::dropConnection(const CustomSQLConnection* connection)
{
    auto it = m_cache.find(connection);
    if (it == m_cache.end())
        return;
    for (auto& [sql, list] : it->second.bySql) {
        Q_UNUSED(sql);
        for (const auto& statement : list) {
            auto pending = m_pending.find(statement->serial());
            if (pending != m_pending.end())
                pending->statement = nullptr;
        }
    }
    // Must come before the erase, which destroys the entry holding this handle.
    QObject::disconnect(it->second.closing);
    m_cache.erase(it);
}

QList<const CustomSQLStatement*> StatementPool::statementsFor(const CustomSQLConnection* connection,
                                                              const QString& sql) const
{
    QList<const CustomSQLStatement*> out;
    auto it = m_cache.find(connection);
    if (it == m_cache.end())
        return out;
    auto list = it->second.bySql.find(sql);
    if (list == it->second.bySql.end())
        return out;
    for (const auto& statement : list->second)
        out << statement.get();
    return out;
}

// Pending handlers are dropped without being called. The signals are disconnected because a
// connection cached again later would otherwise call dropConnection() twice on closing.
void StatementPool::reset()
{
    for (auto& [connection, cache] : m_cache) {
        Q_UNUSED(connection);
        QObject::disconnect(cache.closing);
    }
    m_cache.clear();
    m_pending.clear();
}
