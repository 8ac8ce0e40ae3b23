#pragma once

#include "protocol/events/EventDispatcher.h"
#include "storage/sql/SQLError.h"
#include "storage/sql/SQLResult.h"
#include "storage/sql/TableField.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

struct sqlite3;
class CustomSQLConnection;
class SQLConnectionThread;
using ConnectionPtr = std::shared_ptr<CustomSQLConnection>;

// One SQLite connection over QtSql. A synchronous connection runs every
// operation inside the call. An asynchronous one has a thread of its own that
// opens, uses and closes its database: operations run there in the order
// issued, and each outcome is reported to its responder and as a notice to
// the connection's listeners on the thread that made the connection, on a
// later turn of its event loop (never inside the caller), in the same order.
class CustomSQLConnection : public QObject,
                            public EventDispatcher,
                            public std::enable_shared_from_this<CustomSQLConnection> {
    Q_OBJECT
public:
    // Next id to hand out; the first connection of the run has id 0.
    static inline int COUNT = 0;
    // How long SQLite waits for a lock held by another connection.
    static constexpr int BUSY_TIMEOUT_MS = 1000;

    static ConnectionPtr create(bool async);
    ~CustomSQLConnection() override;

    int id() const { return m_id; }
    bool isAsync() const { return m_async; }
    bool connected() const { return m_connected; }
    bool isClosed() const { return m_closed; }
    // For an asynchronous connection: as the outcomes reported so far left
    // it, so a transaction the engine rolled back by itself shows with the
    // answer that met it.
    bool inTransaction() const;
    const QString& filePath() const { return m_path; }
    // The database; for an asynchronous connection only inside work queued
    // with enqueue, while the connection's thread waits for it.
    QSqlDatabase database() const { return m_db; }
    // Operations queued and not yet reported.
    int pendingOperations() const { return m_pending; }
    // Work handed to the caller's thread (enqueue) that has not run yet: the
    // connection's thread waits for it, so the caller must not wait for that thread.
    bool waitsForTheCaller() const { return m_handovers > 0; }

    using Responder = std::function<void(bool ok, const SQLError& error)>;
    using SchemaResponder = std::function<void(const std::optional<QList<TableField>>& fields, const SQLError& error)>;
    using StatementResponder = std::function<void(const std::optional<SQLResult>& result, const SQLError& error)>;

    // Opens (creating the file when missing); a synchronous connection answers at once.
    bool open(const QString& path, SQLError* error = nullptr);
    void openAsync(const QString& path, Responder responder = {});
    void begin(Responder responder = {});
    void commit(Responder responder = {});
    void rollback(Responder responder = {});
    // The file path is bound as a parameter; the schema name is quoted.
    void attach(const QString& schemaName, const QString& path, Responder responder = {});
    // PRAGMA synchronous: FULL for data the user cannot recreate, NORMAL otherwise.
    void setSynchronousFull(bool full, Responder responder = {});
    bool synchronousFull() const { return m_syncFull; }
    // Columns of a table of the main file; fails when the table does not exist.
    void loadSchema(const QString& tableName, SchemaResponder responder);
    // Runs a statement with its named parameters (names without their colon);
    // `serial` names the statement, whose prepared form is kept for its next run.
    void execute(quint64 serial, const QString& sql, const QVariantMap& parameters, StatementResponder responder);
    // Statements executed between beginChain and endChain run in order and
    // stop at the first failure among them: the ones after it answer as
    // skipped without running, so none of them can land outside a
    // transaction that failure ended. On an asynchronous connection only.
    void beginChain();
    void endChain();
    // Tells the chain being issued from the others; 0 outside a chain.
    quint64 chain() const { return m_chainFailed ? m_chainId : 0; }
    // The same inside the call, on a synchronous connection only.
    bool executeNow(quint64 serial, const QString& sql, const QVariantMap& parameters, SQLResult& result,
                    SQLError& error);
    // Closes at once; what is still queued then fails on its turn. An
    // operation already running on the connection's thread is waited for.
    void close();

    // Blocks until every operation queued so far has run on the connection's
    // thread, at most `timeoutMs`; their answers still come on later turns.
    // For a caller that reads the file with a connection of its own (tests).
    bool waitForQueuedOperations(int timeoutMs);

    // Tells the listeners, before the failed operation's own answer, that the
    // error says the file is damaged; nothing for any other error.
    void reportDamage(const SQLError& error, const QString& operation);

    // Queues work for a later turn: `run` when the connection is open then,
    // `fail` otherwise, both on the thread that made the connection; the
    // connection's own thread waits while `run` uses the database. A
    // synchronous connection runs it at once.
    void enqueue(std::function<void()> run, std::function<void()> fail);

    static SQLError toError(const class QSqlError& error);

signals:
    // Before the database handle goes: statements on it must be dropped.
    void closing();

private:
    explicit CustomSQLConnection(bool async);

    // What an operation learnt on the connection's thread, handed back to its answer.
    struct Outcome {
        bool ok = false;
        // False when the connection was not open (or closing) at the operation's turn.
        bool usable = true;
        SQLError error;
        std::optional<SQLResult> result;
        std::optional<QList<TableField>> fields;
        bool inTransaction = false;
        // Set for work that uses the database from the caller's thread: the
        // connection's thread waits until it is raised.
        std::shared_ptr<std::atomic<bool>> released;
    };
    // Runs on the connection's thread, told whether the database is open; it
    // touches the database only then.
    using Work = std::function<Outcome(bool usable)>;
    // Runs on the caller's thread with what the work learnt.
    using Answer = std::function<void(const Outcome& outcome)>;

    void push(Work work, Answer answer);
    void deliver(const Outcome& outcome);
    Work execWork(const QString& sql);
    void report(const QString& notice, bool ok, const SQLError& error, const QString& operation,
                const Responder& responder);

    // The engine: on the connection's thread for an asynchronous connection.
    bool openEngine(const QString& path, bool syncFull, bool readSchema, SQLError& error);
    void closeEngine();
    bool execNow(const QString& sql, SQLError& error);
    bool runPrepared(quint64 serial, const QString& sql, const QVariantMap& parameters, SQLResult& result,
                     SQLError& error);
    bool engineInTransaction() const;
    sqlite3* driverHandle() const;

    // Owned by the caller's thread.
    int m_id;
    bool m_async;
    bool m_connected = false;
    bool m_closed = false;
    bool m_syncFull = false;
    bool m_inTransaction = false;
    int m_pending = 0;
    int m_handovers = 0;
    QString m_path;
    std::deque<Answer> m_answers;
    std::unique_ptr<SQLConnectionThread> m_thread;
    // Raised by close(), read by the connection's thread.
    std::atomic<bool> m_closing{false};
    // The chain being issued: raised on the connection's thread by its first failure.
    std::shared_ptr<std::atomic<bool>> m_chainFailed;
    quint64 m_chainId = 0;

    // Owned by the engine's thread.
    struct Prepared {
        QSqlQuery query;
        // Names bound by the last run, without and with their colon.
        QStringList boundNames;
        QStringList boundPlaceholders;
    };
    QString m_connectionName;
    QSqlDatabase m_db;
    sqlite3* m_handle = nullptr;
    bool m_engineOpen = false;
    std::unordered_map<quint64, std::unique_ptr<Prepared>> m_prepared;
};
