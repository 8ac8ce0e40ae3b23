#pragma once

#include "protocol/EventDispatcher.h"
#include "storage/SQLError.h"
#include "storage/TableField.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
class CustomSQLConnection;
using ConnectionPtr = std::shared_ptr<CustomSQLConnection>;

// One SQLite connection over QtSql. A synchronous connection runs every
// operation inside the call. An asynchronous one queues its operations and
// runs them in the order issued, each on a later turn of the event loop (never
// inside the caller), reporting each outcome to its responder and as a notice
// to the connection's listeners. Everything stays on the main thread.
class CustomSQLConnection : public QObject,
                            public EventDispatcher,
                            public std::enable_shared_from_this<CustomSQLConnection> {
    Q_OBJECT
public:
    // Next id to hand out; the first connection of the run has id 0.
    static inline int COUNT = 0;
    // Longest stretch of queued work run in one turn before yielding.
    static constexpr int TURN_BUDGET_MS = 8;
    // How long SQLite waits for a lock held by another connection.
    static constexpr int BUSY_TIMEOUT_MS = 1000;

    static ConnectionPtr create(bool async);
    ~CustomSQLConnection() override;

    int id() const { return m_id; }
    bool isAsync() const { return m_async; }
    bool connected() const { return m_connected; }
    bool isClosed() const { return m_closed; }
    // Asked of the engine, so a transaction it rolled back by itself shows.
    bool inTransaction() const;
    const QString& filePath() const { return m_path; }
    QSqlDatabase database() const { return m_db; }
    // Operations queued and not yet reported.
    int pendingOperations() const { return int(m_queue.size()); }

    using Responder = std::function<void(bool ok, const SQLError& error)>;
    using SchemaResponder = std::function<void(const std::optional<QList<TableField>>& fields, const SQLError& error)>;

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
    // Closes at once; what is still queued then fails on its turn.
    void close();

    // Tells the listeners, before the failed operation's own answer, that the
    // error says the file is damaged; nothing for any other error.
    void reportDamage(const SQLError& error, const QString& operation);

    // Queues work for a later turn: `run` when the connection is open then,
    // `fail` otherwise. A synchronous connection runs it at once.
    void enqueue(std::function<void()> run, std::function<void()> fail);

    static SQLError toError(const class QSqlError& error);

signals:
    // Before the database handle goes: statements on it must be dropped.
    void closing();

private:
    explicit CustomSQLConnection(bool async);

    struct Operation {
        std::function<void()> run;
        std::function<void()> fail;
        bool needsOpen = true;
    };
    void push(Operation op);
    void schedule();
    void processQueue();
    bool openNow(const QString& path, SQLError& error);
    bool execNow(const QString& sql, SQLError& error);
    void report(const QString& notice, bool ok, const SQLError& error, const QString& operation,
                const Responder& responder);
    sqlite3* handle() const;
    sqlite3* driverHandle() const;

    int m_id;
    bool m_async;
    bool m_connected = false;
    bool m_closed = false;
    bool m_scheduled = false;
    bool m_syncFull = false;
    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
    sqlite3* m_handle = nullptr;
    std::deque<Operation> m_queue;
};
