/*
 * Turns an SQL text and its parameters into a result by way of statement objects cached per
 * connection and text. A synchronous call executes the statement on the spot and returns the rows.
 * An asynchronous one records the run in m_pending, hands text and values to the connection and
 * ends in finish, which logs a failure, calls the handler and frees the statement. When a
 * connection announces its closing, dropConnection discards its statements and clears the pointers
 * that pending runs still hold.
 */
#include "storage/sql/StatementPool.h"

#include "protocol/log/DebugLogger.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/StorageEnvironment.h"

namespace {
const QString STATEMENT = QStringLiteral("statement");
}

StatementPool* StatementPool::getInstance()
{
    // Never destroyed: at exit the driver's registry may already be gone.
    static StatementPool* instance = new StatementPool();
    return instance;
}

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
    // Equal data pointers and lengths prove the same text without hashing it. The copy in lastSql
    // shares the buffer and so keeps its address from being reused for another text. An equal text
    // in a different buffer merely takes the lookup below.
    const bool sameText = cache.lastList && sql.constData() == cache.lastSql.constData()
                          && sql.size() == cache.lastSql.size();
    if (!sameText) {
        // This pointer stays valid while bySql grows, because an unordered_map does not move its
        // elements when it rehashes.
        cache.lastList = &cache.bySql[sql];
        cache.lastSql = sql;
    }
    StatementList& list = *cache.lastList;
    const quint64 chain = connection->chain();
    // A chain number of 0 means no chain. Inside one, the statement is handed out again even while
    // it is executing: three runs of one text in a row in chain 7 share a single object, where
    // runs outside a chain would need three.
    if (chain && chain == cache.chain && cache.chainStatement && cache.chainStatement->text() == sql)
        return cache.chainStatement;
    CustomSQLStatement* found = nullptr;
    for (const auto& statement : list)
        if (!statement->executing()) {
            found = statement.get();
            break;
        }
    if (!found) {
        // Each statement of this text is busy, so the list grows by one. Holding them by
        // unique_ptr keeps the addresses handed out earlier valid when the vector reallocates.
        list.push_back(std::make_unique<CustomSQLStatement>(connection, sql));
        found = list.back().get();
    }
    cache.chain = chain;
    cache.chainStatement = chain ? found : nullptr;
    return found;
}

std::optional<SQLResult> StatementPool::processStatement(const ConnectionPtr& connection, const QString& sql,
                                                         const QVariantMap& parameters, Handler handler)
{
    if (!connection)
        return std::nullopt;
    if (connection->isClosed()) {
        // Nothing runs on it any more; an asynchronous caller still hears of it.
        if (connection->isAsync()) {
            connection->execute(0, sql, {}, [handler, sql](const std::optional<SQLResult>&, const SQLError& error) {
                logAsyncError(QString(), error, sql);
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
        const quint64 run = ++m_lastRun;
        statement->setExecuting(true);
        statement->countExecution();
        // Recorded before execute is called, so that finish finds the entry however soon the
        // answer comes. The id and the text are copied because the statement may be destroyed
        // before then, and a failure still needs them for its log line.
        m_pending.insert(run, Pending{std::move(handler), statement, statement->id(), sql});
        // The connection's thread gets its own copy of the text and values: the
        // statement object stays on this thread.
        connection->execute(serial, sql, parameters,
                            [this, run](const std::optional<SQLResult>& result, const SQLError& error) {
                                finish(run, result, error);
                            });
        return std::nullopt;
    }

    if (!connection->connected()) {
        DebugLogger::error(QStringLiteral("Error BDD non connectée"), "StatementPool", "processStatement");
        return std::nullopt;
    }
    // The file's own asynchronous writes asked before this statement go first.
    ConnectionPool::getInstance()->settleAsyncWorkOn(connection->filePath());
    SQLResult result;
    SQLError error;
    const bool ok = statement->execute(result, error);
    // Cleared on success and on failure alike, so that an idle statement in the cache does not
    // hold on to the values of its last run.
    statement->clearParameters();
    if (!ok) {
        // Each failure is passed to reportDamage, but the alert is kept for malformed files. That
        // test looks at the low byte, so an extended code such as 267 counts as well: 267 & 0xff
        // is 11.
        connection->reportDamage(error, STATEMENT);
        if (error.isMalformed())
            StorageEnvironment::alert(CORRUPT_FILE_MESSAGE);
        DebugLogger::error(QStringLiteral("Error message: ") + error.message, "StatementPool", "processStatement");
        DebugLogger::error(QStringLiteral("Details: ") + error.details, "StatementPool", "processStatement");
        return std::nullopt;
    }
    return result;
}

void StatementPool::finish(quint64 run, const std::optional<SQLResult>& result, const SQLError& error)
{
    auto it = m_pending.find(run);
    // The entry is missing when reset has emptied m_pending in the meantime; the handler went with
    // it and is not called.
    if (it == m_pending.end())
        return;
    // A statement skipped after its chain's failure adds nothing to that failure's line.
    if (!result && !error.skipped())
        logAsyncError(it->id, error, it->sql);
    // Its entry stays until the answer is handed over; the handler is not needed there.
    const Handler handler = std::move(it->handler);
    if (handler)
        handler(result);
    // Free again only once its answer has been handed over.
    it = m_pending.find(run);
    if (it == m_pending.end())
        return;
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

void StatementPool::dropConnection(const CustomSQLConnection* connection)
{
    auto it = m_cache.find(connection);
    if (it == m_cache.end())
        return;
    // Must come before the erase below, which destroys the statements. The entries themselves
    // stay, so finish can still answer their handlers without touching a deleted object.
    for (Pending& pending : m_pending)
        if (pending.statement && pending.statement->connection() == connection)
            pending.statement = nullptr;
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

void StatementPool::reset()
{
    for (auto& [connection, cache] : m_cache) {
        Q_UNUSED(connection);
        // Without this, a connection used again after the reset would be subscribed twice, once
        // for the old cache and once for the new.
        QObject::disconnect(cache.closing);
    }
    m_cache.clear();
    m_pending.clear();
}
