/*
 * Runs SQL on one SQLite file through QtSql, either inside the call or from a queue emptied by
 * zero-delay timers. Operations such as begin() or attach() wrap their work in two callbacks and
 * hand them to push(); one runs if the database is open at that moment, the other answers with an
 * error. Transaction, attach and asynchronous opening outcomes go through report(), which tells
 * listeners before the responder. A failed opening may be tried again, while close() is final.
 */
#include "storage/CustomSQLConnection.h"

#include "storage/CustomSQLStatement.h"
#include "storage/SQLConnectionEvent.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <sqlite3.h>

namespace {
const QString NOT_OPEN = QStringLiteral("Error BDD non connectée");
const QString CLOSED = QStringLiteral("Connexion fermée");
}

// The object must be owned by a shared_ptr from the start, so that weak_from_this() can give a
// reference to hold during callbacks.
ConnectionPtr CustomSQLConnection::create(bool async)
{
    return ConnectionPtr(new CustomSQLConnection(async));
}

CustomSQLConnection::CustomSQLConnection(bool async) : m_id(COUNT++), m_async(async)
{
    // QtSql registers databases by name and replaces an earlier one of the same name; the id keeps
    // connections apart.
    m_connectionName = QStringLiteral("orvik_sql_%1").arg(m_id);
}

CustomSQLConnection::~CustomSQLConnection()
{
    close();
}

SQLError CustomSQLConnection::toError(const QSqlError& error)
{
    bool ok = false;
    // SQLite's code arrives as text: "11" becomes 11, an empty or non-numeric one becomes -1.
    const int code = error.nativeErrorCode().toInt(&ok);
    QString message = error.databaseText();
    const QString details = error.driverText();
    if (message.isEmpty())
        message = details;
    return SQLError(message, details, ok ? code : -1);
}

sqlite3* CustomSQLConnection::handle() const
{
    // close() leaves m_handle set, so m_connected is what keeps a stale pointer from being
    // returned.
    return m_connected ? m_handle : nullptr;
}

sqlite3* CustomSQLConnection::driverHandle() const
{
    if (!m_db.driver())
        return nullptr;
    // The variant's content depends on the driver, so its type name is checked before it is read
    // as a pointer.
    const QVariant v = m_db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

bool CustomSQLConnection::inTransaction() const
{
    sqlite3* h = handle();
    // SQLite switches autocommit off from BEGIN until the transaction ends, so 0 means one is
    // open.
    return h && sqlite3_get_autocommit(h) == 0;
}

bool CustomSQLConnection::openNow(const QString& path, SQLError& error)
{
    if (m_closed || m_connected) {
        error = SQLError(m_closed ? CLOSED : QStringLiteral("Connexion déjà ouverte"), path);
        return false;
    }
    // Kept even when the opening fails, because later error answers carry this path.
    m_path = path;
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BUSY_TIMEOUT_MS));
    if (!m_db.open()) {
        error = toError(m_db.lastError());
        // Qt wants no QSqlDatabase copy left when a name is removed, so the member is reset first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        return false;
    }
    m_connected = true;
    // Asked for at every scheduling of a store: looked up once per opening.
    m_handle = driverHandle();
    return true;
}

bool CustomSQLConnection::execNow(const QString& sql, SQLError& error)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql)) {
        error = toError(q.lastError());
        return false;
    }
    // A SELECT can still fail while its rows are stepped through, so a successful exec() is not
    // enough. The rows themselves are dropped.
    return CustomSQLStatement::readRows(q, {}, error);
}

// Success sends `notice`; failure ignores it and sends ERROR, after a damage event if the error
// calls for one. The responder comes last in both cases.
void CustomSQLConnection::report(const QString& notice, bool ok, const SQLError& error, const QString& operation,
                                 const Responder& responder)
{
    // Listeners and responder may drop the last reference to this connection.
    const ConnectionPtr keep = weak_from_this().lock();
    if (ok) {
        SQLConnectionEvent event(notice);
        dispatchEvent(event);
    } else {
        reportDamage(error, operation);
        SQLConnectionEvent event(SQLConnectionEvent::ERROR, error, operation);
        dispatchEvent(event);
    }
    if (responder)
        responder(ok, error);
}

void CustomSQLConnection::reportDamage(const SQLError& error, const QString& operation)
{
    if (!error.isMalformed())
        return;
    const ConnectionPtr keep = weak_from_this().lock();
    SQLConnectionEvent event(SQLConnectionEvent::DAMAGED, error, operation);
    dispatchEvent(event);
}

// Answers through the return value and `error` alone, without an event. On success `*error` is
// overwritten with a default SQLError.
bool CustomSQLConnection::open(const QString& path, SQLError* error)
{
    SQLError e;
    const bool ok = openNow(path, e);
    if (ok) {
        // A damaged file still opens here; its statements then report the damage.
        SQLError ignored;
        execNow(m_syncFull ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=NORMAL"),
                ignored);
    }
    if (error)
        *error = e;
    return ok;
}

void CustomSQLConnection::openAsync(const QString& path, Responder responder)
{
    Operation op;
    // The opening has to run while nothing is connected, so it skips the open test. On a closed or
    // already open connection openNow() refuses, and that refusal is the answer.
    op.needsOpen = false;
    op.run = [this, path, responder] {
        SQLError e;
        bool ok = openNow(path, e);
        // Reading the file at once tells a damaged or foreign file before any store uses it.
        if (ok
            && (!execNow(m_syncFull ? QStringLiteral("PRAGMA synchronous=FULL")
                                    : QStringLiteral("PRAGMA synchronous=NORMAL"),
                         e)
                || !execNow(QStringLiteral("SELECT count(*) FROM sqlite_master"), e))) {
            ok = false;
            // Undoes openNow() without setting m_closed, so another opening may follow. A refusal
            // by openNow() itself does not come here, so a database that was already open stays
            // open.
            m_connected = false;
            m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
        }
        report(SQLConnectionEvent::OPEN, ok, e, QStringLiteral("open"), responder);
    };
    op.fail = op.run;
    push(std::move(op));
}

// The callbacks hold a bare `this`: they sit in this connection's own queue, and processQueue()
// keeps a reference while one runs.
void CustomSQLConnection::begin(Responder responder)
{
    push({[this, responder] {
              SQLError e;
              const bool ok = execNow(QStringLiteral("BEGIN"), e);
              report(SQLConnectionEvent::BEGIN, ok, e, QStringLiteral("begin"), responder);
          },
          [this, responder] { report({}, false, SQLError(NOT_OPEN, m_path), QStringLiteral("begin"), responder); }});
}

// A COMMIT that fails because the file is busy leaves the transaction open; inTransaction() tells
// which state remains.
void CustomSQLConnection::commit(Responder responder)
{
    push({[this, responder] {
              SQLError e;
              const bool ok = execNow(QStringLiteral("COMMIT"), e);
              report(SQLConnectionEvent::COMMIT, ok, e, QStringLiteral("commit"), responder);
          },
          [this, responder] { report({}, false, SQLError(NOT_OPEN, m_path), QStringLiteral("commit"), responder); }});
}

// After a serious error SQLite may have rolled back already; ROLLBACK then fails and is reported
// as an error.
void CustomSQLConnection::rollback(Responder responder)
{
    push({[this, responder] {
              SQLError e;
              const bool ok = execNow(QStringLiteral("ROLLBACK"), e);
              report(SQLConnectionEvent::ROLLBACK, ok, e, QStringLiteral("rollback"), responder);
          },
          [this, responder] {
              report({}, false, SQLError(NOT_OPEN, m_path), QStringLiteral("rollback"), responder);
          }});
}

void CustomSQLConnection::attach(const QString& schemaName, const QString& path, Responder responder)
{
    push({[this, schemaName, path, responder] {
              QSqlQuery q(m_db);
              // An identifier cannot be bound, so its quotes are doubled: a"b is written as
              // "a""b".
              QString quoted = schemaName;
              quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
              bool ok = q.prepare(QStringLiteral("ATTACH DATABASE :path AS \"%1\"").arg(quoted));
              if (ok) {
                  q.bindValue(QStringLiteral(":path"), path);
                  ok = q.exec();
              }
              const SQLError e = ok ? SQLError() : toError(q.lastError());
              report(QStringLiteral("attach"), ok, e, QStringLiteral("attach"), responder);
          },
          [this, responder] { report({}, false, SQLError(NOT_OPEN, m_path), QStringLiteral("attach"), responder); }});
}

void CustomSQLConnection::setSynchronousFull(bool full, Responder responder)
{
    // Stored first because an opening reads it when it runs, even one still waiting in the queue.
    m_syncFull = full;
    // Before the opening the setting is applied by the opening itself.
    if (!m_connected && !m_closed && m_queue.empty()) {
        // On this path the responder runs before the method returns, on an asynchronous connection
        // too.
        if (responder)
            responder(true, {});
        return;
    }
    push({[this, full, responder] {
              SQLError e;
              const bool ok = execNow(full ? QStringLiteral("PRAGMA synchronous=FULL")
                                           : QStringLiteral("PRAGMA synchronous=NORMAL"),
                                      e);
              if (responder)
                  responder(ok, e);
          },
          [this, responder] {
              if (responder)
                  responder(false, SQLError(NOT_OPEN, m_path));
          }});
}

// The responder is called without a test, so it must hold a function.
void CustomSQLConnection::loadSchema(const QString& tableName, SchemaResponder responder)
{
    push({[this, tableName, responder] {
              QString quoted = tableName;
              quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
              QSqlQuery q(m_db);
              QList<TableField> fields;
              SQLError e;
              bool ok = q.exec(QStringLiteral("PRAGMA main.table_info(\"%1\")").arg(quoted));
              if (ok)
                  ok = CustomSQLStatement::readRows(
                      q,
                      [&] {
                          // table_info gives the name in column 1, the type in 2, a NOT NULL flag
                          // in 3 and the place in the primary key in 5. Places count from 1, so
                          // the second column of a composite key has 2 and is still marked as key.
                          TableField f;
                          f.name = q.value(1).toString();
                          f.type = q.value(2).toString();
                          f.nullable = q.value(3).toInt() == 0;
                          f.primaryKey = q.value(5).toInt() > 0;
                          f.sPrimaryKey = f.primaryKey ? TableField::PRIMARY_KEY_TEXT : QString();
                          fields.append(f);
                      },
                      e);
              if (ok) {
                  // SQLite answers an unknown table with no rows rather than an error, so an empty
                  // list is turned into a failure here.
                  if (fields.isEmpty()) {
                      ok = false;
                      e = SQLError(QStringLiteral("Table absente: ") + tableName, m_path);
                  }
              } else {
                  e = toError(q.lastError());
              }
              // A table not created yet is an expected answer, not a connection error.
              responder(ok ? std::optional<QList<TableField>>(fields) : std::nullopt, e);
          },
          [this, responder] { responder(std::nullopt, SQLError(NOT_OPEN, m_path)); }});
}

void CustomSQLConnection::close()
{
    if (m_closed)
        return;
    // Set before the signal, so a listener that calls close() again returns at once.
    m_closed = true;
    emit closing();
    if (m_connected) {
        // An open transaction is rolled back by the engine when the handle goes.
        m_db.close();
        m_connected = false;
    }
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void CustomSQLConnection::enqueue(std::function<void()> run, std::function<void()> fail)
{
    push({std::move(run), std::move(fail)});
}

void CustomSQLConnection::push(Operation op)
{
    if (!m_async) {
        if (op.needsOpen && !m_connected)
            op.fail();
        else
            op.run();
        return;
    }
    m_queue.push_back(std::move(op));
    schedule();
}

void CustomSQLConnection::schedule()
{
    // One pending timer is enough, since a turn can take several operations. `this` is the timer's
    // context, so destroying the connection cancels it and what is still queued gets no answer.
    if (m_scheduled || m_queue.empty())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &CustomSQLConnection::processQueue);
}

void CustomSQLConnection::processQueue()
{
    // Cleared first, so that a push() from a callback or the schedule() at the end can start a new
    // timer.
    m_scheduled = false;
    const ConnectionPtr keep = weak_from_this().lock();
    QElapsedTimer budget;
    budget.start();
    while (!m_queue.empty()) {
        Operation op = std::move(m_queue.front());
        m_queue.pop_front();
        // Tested at each operation's own turn: if a queued opening fails, those behind it that
        // need an open database go to `fail`.
        if (op.needsOpen && !m_connected)
            op.fail();
        else
            op.run();
        // Tested after the work, so a turn runs at least one operation. At 5 ms each, the second
        // ends at 10 ms and the rest wait for the next turn.
        if (budget.elapsed() >= TURN_BUDGET_MS)
            break;
    }
    schedule();
}
