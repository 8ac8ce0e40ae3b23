/*
 * Runs SQL on one SQLite database, either inside the caller's call or on a thread of its own.
 * Queued operations go through push as a pair: a work that uses the engine and fills an Outcome,
 * and an answer that reads that Outcome on this object's thread. Asynchronous answers wait in a
 * deque and are matched to works by position alone, so both must keep the order of issue. The
 * engine members belong to the connection's thread; enqueue lends them to the caller's thread
 * while the other one is parked.
 */
#include "storage/sql/CustomSQLConnection.h"

#include "storage/sql/CustomSQLStatement.h"
#include "storage/sql/SQLConnectionEvent.h"
#include "storage/sql/SQLConnectionThread.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

#include <chrono>
#include <future>

namespace {
const QString NOT_OPEN = QStringLiteral("Error BDD non connectée");
const QString CLOSED = QStringLiteral("Connexion fermée");
const QString SKIPPED = QStringLiteral("Requête non exécutée après l'échec d'une précédente");

QString synchronousPragma(bool full)
{
    return full ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=NORMAL");
}
}

// The private constructor is out of reach of make_shared, hence the plain new. Shared ownership is
// what lets report, reportDamage and deliver hold the object alive through weak_from_this.
ConnectionPtr CustomSQLConnection::create(bool async)
{
    return ConnectionPtr(new CustomSQLConnection(async));
}

CustomSQLConnection::CustomSQLConnection(bool async) : m_id(COUNT++), m_async(async)
{
    // QtSql keeps its connections in a process-wide registry by name, so the id keeps two
    // connections from replacing each other: id 3 registers as orvik_sql_3.
    m_connectionName = QStringLiteral("orvik_sql_%1").arg(m_id);
    if (m_async) {
        m_thread = std::make_unique<SQLConnectionThread>(m_connectionName);
        m_thread->start();
    }
}

CustomSQLConnection::~CustomSQLConnection()
{
    close();
}

// The database's own text is preferred as the message, with the driver's text standing in when it
// is empty. A native code that is not a number, including an empty one, becomes -1.
SQLError CustomSQLConnection::toError(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    QString message = error.databaseText();
    const QString details = error.driverText();
    if (message.isEmpty())
        message = details;
    return SQLError(message, details, ok ? code : -1);
}

sqlite3* CustomSQLConnection::driverHandle() const
{
    if (!m_db.driver())
        return nullptr;
    const QVariant v = m_db.driver()->handle();
    // The variant holds the pointer itself, so constData() gives a pointer to that pointer. The
    // type name is compared first because the cast has no check of its own.
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

// SQLite leaves autocommit mode at BEGIN and returns to it at the end of the transaction, also
// when it rolls back by itself, so this follows the engine and not the calls made here.
bool CustomSQLConnection::engineInTransaction() const
{
    return m_engineOpen && m_handle && sqlite3_get_autocommit(m_handle) == 0;
}

bool CustomSQLConnection::inTransaction() const
{
    // The engine members belong to the other thread here, so the answer is the copy that deliver
    // and enqueue store.
    if (m_async)
        return m_inTransaction;
    return engineInTransaction();
}

bool CustomSQLConnection::openEngine(const QString& path, bool syncFull, bool readSchema, SQLError& error)
{
    // Registering the same name again would replace the database under the statements already
    // prepared on it.
    if (m_engineOpen) {
        error = SQLError(QStringLiteral("Connexion déjà ouverte"), path);
        return false;
    }
    // QtSql ties a connection to the thread that creates it, so for an asynchronous connection
    // this must run on its own thread. The options only take effect if set before open().
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BUSY_TIMEOUT_MS));
    if (!m_db.open()) {
        error = toError(m_db.lastError());
        // The member is a live copy of the registered connection and must be let go before
        // removeDatabase, which otherwise finds the connection still in use. closeEngine keeps the
        // same order.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        return false;
    }
    m_engineOpen = true;
    // Asked for after every operation: looked up once per opening.
    m_handle = driverHandle();
    SQLError e;
    const bool pragma = execNow(synchronousPragma(syncFull), e);
    if (!readSchema)
        // A damaged file still opens here; its statements then report the damage.
        return true;
    // Reading the file at once tells a damaged or foreign file before any store uses it.
    if (pragma && execNow(QStringLiteral("SELECT count(*) FROM sqlite_master"), e))
        return true;
    error = e;
    closeEngine();
    return false;
}

// Can be called with nothing open, as close() does after a failed or absent opening: the map is
// empty, the close is skipped and removing an unregistered name does nothing.
void CustomSQLConnection::closeEngine()
{
    // The prepared statements go before their database.
    m_prepared.clear();
    if (m_engineOpen) {
        // An open transaction is rolled back by the engine when the handle goes.
        m_db.close();
        m_engineOpen = false;
    }
    m_handle = nullptr;
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool CustomSQLConnection::execNow(const QString& sql, SQLError& error)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql)) {
        error = toError(q.lastError());
        return false;
    }
    // A statement that started can still fail while its rows are stepped through, so success is
    // decided here and not by exec() alone.
    return CustomSQLStatement::readRows(q, {}, error);
}

// Keeps one prepared query per serial. The SQL text is read only on the first run, so a serial
// must always stand for the same text. A failed prepare is not stored, and the next run prepares
// again.
bool CustomSQLConnection::runPrepared(quint64 serial, const QString& sql, const QVariantMap& parameters,
                                      SQLResult& result, SQLError& error)
{
    auto found = m_prepared.find(serial);
    if (found == m_prepared.end()) {
        auto prepared = std::make_unique<Prepared>();
        prepared->query = QSqlQuery(m_db);
        prepared->query.setForwardOnly(true);
        if (!prepared->query.prepare(sql)) {
            error = toError(prepared->query.lastError());
            return false;
        }
        found = m_prepared.emplace(serial, std::move(prepared)).first;
    }
    Prepared& p = *found->second;
    QSqlQuery& query = p.query;
    // Runs of one statement mostly bind the same names: the placeholders are kept between them.
    const qsizetype count = parameters.size();
    // The map iterates in key order and boundNames came from keys(), so comparing position by
    // position is enough. A first run without parameters compares 0 with 0 and binds nothing.
    bool sameNames = count == p.boundNames.size();
    if (sameNames) {
        qsizetype i = 0;
        for (auto it = parameters.cbegin(); it != parameters.cend() && sameNames; ++it, ++i)
            sameNames = it.key() == p.boundNames.at(i);
    }
    // After a run with a and b, a run with a and c has the same count but differs at index 1: b is
    // set to null, then the placeholders become :a and :c.
    if (!sameNames) {
        // Values of an earlier run must not leak into this one.
        for (qsizetype i = 0; i < p.boundNames.size(); ++i)
            if (!parameters.contains(p.boundNames.at(i)))
                query.bindValue(p.boundPlaceholders.at(i), QVariant());
        p.boundNames = parameters.keys();
        p.boundPlaceholders.clear();
        for (const QString& name : std::as_const(p.boundNames))
            p.boundPlaceholders << QLatin1Char(':') + name;
    }
    qsizetype i = 0;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it, ++i)
        query.bindValue(p.boundPlaceholders.at(i), it.value());
    // The query stays in the map after a failure, so finish() resets it for its next run.
    if (!query.exec()) {
        error = toError(query.lastError());
        query.finish();
        return false;
    }
    result = SQLResult();
    const bool select = query.isSelect();
    if (select) {
        const QSqlRecord record = query.record();
        const int columns = record.count();
        QStringList names;
        for (int c = 0; c < columns; ++c)
            names << record.fieldName(c);
        const bool read = CustomSQLStatement::readRows(
            query,
            [&] {
                QVariantMap row;
                // Columns sharing a name collapse into one entry holding the last value: SELECT 1
                // AS n, 2 AS n gives a row with n = 2 only.
                for (int c = 0; c < columns; ++c)
                    row.insert(names.at(c), query.value(c));
                result.data.append(row);
            },
            error);
        // Rows read before the failure are thrown away, so a caller does not get a partial result.
        if (!read) {
            result = SQLResult();
            query.finish();
            return false;
        }
    }
    // Both values must be read before finish(), which makes the query inactive and would leave an
    // invalid id and -1 rows.
    result.lastInsertRowID = query.lastInsertId().toLongLong();
    result.rowsAffected = query.numRowsAffected();
    // Leaves no read open on the connection between runs; a write ran to its end already.
    if (select)
        query.finish();
    return true;
}

// Listeners hear before the responder. A malformed-file error gives DAMAGED, then ERROR, then the
// responder; a success gives only the notice and then the responder.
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

// Opens in the calling thread without passing through the queue, so it suits a synchronous
// connection. The schema is not read, so true does not mean the file is intact.
bool CustomSQLConnection::open(const QString& path, SQLError* error)
{
    SQLError e;
    bool ok = false;
    if (m_closed)
        e = SQLError(CLOSED, path);
    else
        ok = openEngine(path, m_syncFull, false, e);
    m_path = path;
    m_connected = m_engineOpen;
    if (error)
        *error = e;
    return ok;
}

void CustomSQLConnection::openAsync(const QString& path, Responder responder)
{
    // Set at issue, not at the answer, so operations queued right behind the opening already copy
    // this path for their error messages.
    if (!m_closed)
        m_path = path;
    const bool syncFull = m_syncFull;
    push(
        [this, path, syncFull](bool) {
            Outcome outcome;
            // The work ignores its usable argument, which is false before an opening, and looks at
            // m_closing instead: a close() issued since the queuing must keep the file from being
            // opened.
            if (m_closing.load())
                outcome.error = SQLError(CLOSED, path);
            else
                outcome.ok = openEngine(path, syncFull, true, outcome.error);
            return outcome;
        },
        [this, responder](const Outcome& outcome) {
            // close() may have come between the opening and this answer; the connection must not
            // show as connected again.
            m_connected = outcome.ok && !m_closed;
            report(SQLConnectionEvent::OPEN, outcome.ok, outcome.error, QStringLiteral("open"), responder);
        });
}

// The path is copied at issue because m_path belongs to the caller's thread and the work may run
// on the other one.
CustomSQLConnection::Work CustomSQLConnection::execWork(const QString& sql)
{
    return [this, sql, path = m_path](bool usable) {
        Outcome outcome;
        outcome.usable = usable;
        if (!usable)
            outcome.error = SQLError(NOT_OPEN, path);
        else
            outcome.ok = execNow(sql, outcome.error);
        return outcome;
    };
}

// The transaction flag is not touched here: push reads it from the engine after the work and
// deliver stores it before this answer, so inTransaction() is already current inside the
// responder.
void CustomSQLConnection::begin(Responder responder)
{
    push(execWork(QStringLiteral("BEGIN")), [this, responder](const Outcome& outcome) {
        report(SQLConnectionEvent::BEGIN, outcome.ok, outcome.error, QStringLiteral("begin"), responder);
    });
}

// A COMMIT refused because of a lock leaves the transaction open, so after a failure
// inTransaction() tells whether a rollback is still needed.
void CustomSQLConnection::commit(Responder responder)
{
    push(execWork(QStringLiteral("COMMIT")), [this, responder](const Outcome& outcome) {
        report(SQLConnectionEvent::COMMIT, outcome.ok, outcome.error, QStringLiteral("commit"), responder);
    });
}

// If the engine has already ended the transaction by itself, ROLLBACK finds none and is reported
// as an error.
void CustomSQLConnection::rollback(Responder responder)
{
    push(execWork(QStringLiteral("ROLLBACK")), [this, responder](const Outcome& outcome) {
        report(SQLConnectionEvent::ROLLBACK, outcome.ok, outcome.error, QStringLiteral("rollback"), responder);
    });
}

void CustomSQLConnection::attach(const QString& schemaName, const QString& path, Responder responder)
{
    push(
        [this, schemaName, path, mainPath = m_path](bool usable) {
            Outcome outcome;
            outcome.usable = usable;
            if (!usable) {
                outcome.error = SQLError(NOT_OPEN, mainPath);
                return outcome;
            }
            QSqlQuery q(m_db);
            QString quoted = schemaName;
            // An identifier cannot be bound like a value, so it is quoted with its inner quotes
            // doubled: a"b is written "a""b".
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            bool ok = q.prepare(QStringLiteral("ATTACH DATABASE :path AS \"%1\"").arg(quoted));
            if (ok) {
                q.bindValue(QStringLiteral(":path"), path);
                ok = q.exec();
            }
            outcome.ok = ok;
            if (!ok)
                outcome.error = toError(q.lastError());
            return outcome;
        },
        [this, responder](const Outcome& outcome) {
            report(QStringLiteral("attach"), outcome.ok, outcome.error, QStringLiteral("attach"), responder);
        });
}

void CustomSQLConnection::setSynchronousFull(bool full, Responder responder)
{
    m_syncFull = full;
    // Before the opening the setting is applied by the opening itself.
    if (!m_connected && !m_closed && m_pending == 0) {
        if (responder)
            responder(true, {});
        return;
    }
    push(execWork(synchronousPragma(full)), [responder](const Outcome& outcome) {
        if (responder)
            responder(outcome.ok, outcome.error);
    });
}

// The responder is called without a test for emptiness, so it must be set.
void CustomSQLConnection::loadSchema(const QString& tableName, SchemaResponder responder)
{
    push(
        [this, tableName, path = m_path](bool usable) {
            Outcome outcome;
            outcome.usable = usable;
            if (!usable) {
                outcome.error = SQLError(NOT_OPEN, path);
                return outcome;
            }
            QString quoted = tableName;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            QSqlQuery q(m_db);
            QList<TableField> fields;
            // The main prefix keeps a table of the same name in an attached database from
            // answering.
            bool ok = q.exec(QStringLiteral("PRAGMA main.table_info(\"%1\")").arg(quoted));
            if (ok)
                ok = CustomSQLStatement::readRows(
                    q,
                    [&] {
                        // Column 3 is the NOT NULL flag. Column 5 is the position in the primary
                        // key, counted from 1 and 0 outside it: PRIMARY KEY (a, b) gives 1 and 2,
                        // and both fields are marked.
                        TableField f;
                        f.name = q.value(1).toString();
                        f.type = q.value(2).toString();
                        f.nullable = q.value(3).toInt() == 0;
                        f.primaryKey = q.value(5).toInt() > 0;
                        f.sPrimaryKey = f.primaryKey ? TableField::PRIMARY_KEY_TEXT : QString();
                        fields.append(f);
                    },
                    outcome.error);
            else
                outcome.error = toError(q.lastError());
            // SQLite answers an unknown table with no rows and no error, so the empty list is
            // turned into a failure here.
            if (ok && fields.isEmpty()) {
                ok = false;
                outcome.error = SQLError(QStringLiteral("Table absente: ") + tableName, path);
            }
            outcome.ok = ok;
            if (ok)
                outcome.fields = std::move(fields);
            return outcome;
        },
        [responder](const Outcome& outcome) {
            // A table not created yet is an expected answer, not a connection error.
            responder(outcome.ok ? outcome.fields : std::nullopt, outcome.error);
        });
}

void CustomSQLConnection::beginChain()
{
    if (!m_async)
        return;
    // Each chain gets a new flag, and queued statements hold their own reference to it, so a
    // failure in an earlier chain cannot stop this one. Ids given out start at 1, leaving 0 for no
    // chain.
    m_chainFailed = std::make_shared<std::atomic<bool>>(false);
    ++m_chainId;
}

void CustomSQLConnection::endChain()
{
    // Drops only the issuer's reference; statements still queued go on sharing the flag.
    m_chainFailed.reset();
}

void CustomSQLConnection::execute(quint64 serial, const QString& sql, const QVariantMap& parameters,
                                  StatementResponder responder)
{
    push(
        [this, serial, sql, parameters, path = m_path, chainFailed = m_chainFailed](bool usable) {
            Outcome outcome;
            outcome.usable = usable;
            // With three chained statements where the second fails, the first answers its result,
            // the second its error and the third is skipped. Works made by execWork do not look at
            // this flag, so a COMMIT queued after the chain still runs.
            if (chainFailed && chainFailed->load()) {
                outcome.error = SQLError(SKIPPED, path, SQLError::SKIPPED_CODE);
                return outcome;
            }
            if (!usable) {
                outcome.error = SQLError(NOT_OPEN, path);
                if (chainFailed)
                    chainFailed->store(true);
                return outcome;
            }
            SQLResult result;
            outcome.ok = runPrepared(serial, sql, parameters, result, outcome.error);
            if (!outcome.ok && chainFailed)
                chainFailed->store(true);
            if (outcome.ok)
                outcome.result = std::move(result);
            return outcome;
        },
        [this, responder](const Outcome& outcome) {
            // Only errors met by the engine are checked for damage, not closed or skipped ones. No
            // ERROR event is sent for a statement: its failure goes to the responder alone.
            if (!outcome.ok && outcome.usable && !outcome.error.skipped())
                reportDamage(outcome.error, QStringLiteral("statement"));
            if (responder)
                responder(outcome.result, outcome.error);
        });
}

bool CustomSQLConnection::executeNow(quint64 serial, const QString& sql, const QVariantMap& parameters,
                                     SQLResult& result, SQLError& error)
{
    // m_async is tested first so that m_engineOpen is not read from the wrong thread.
    if (m_async || !m_engineOpen) {
        error = SQLError(NOT_OPEN, m_path);
        return false;
    }
    return runPrepared(serial, sql, parameters, result, error);
}

void CustomSQLConnection::close()
{
    if (m_closed)
        return;
    // Set before the signal so that a slot calling close() again returns at once. Slots run while
    // the handle is still open and can drop their queries.
    m_closed = true;
    emit closing();
    m_connected = false;
    m_inTransaction = false;
    if (!m_async) {
        closeEngine();
        return;
    }
    // What is still queued fails on its turn; the handle goes on the thread that opened it.
    m_closing.store(true);
    // The flag is raised before the wake, so a thread parked by enqueue finds it set when it
    // checks its condition again.
    m_thread->wake();
    // Queued last, behind the works still waiting, which see m_closing and fail without using the
    // database.
    m_thread->post([this] { closeEngine(); });
    m_thread->finish();
}

bool CustomSQLConnection::waitForQueuedOperations(int timeoutMs)
{
    if (!m_async || m_closed)
        return true;
    // Shared with the posted marker because this function may time out and return first; the
    // marker then still has a promise to fulfil.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    m_thread->post([done] { done->set_value(); });
    return ran.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
}

void CustomSQLConnection::enqueue(std::function<void()> run, std::function<void()> fail)
{
    if (!m_async) {
        if (m_connected)
            run();
        else if (fail)
            fail();
        return;
    }
    // The queued work does nothing but hand this flag back. Its thread then parks until the flag
    // is raised, which leaves the database free for run on the caller's thread.
    auto released = std::make_shared<std::atomic<bool>>(false);
    ++m_handovers;
    push(
        [released](bool usable) {
            Outcome outcome;
            outcome.usable = usable;
            // Without the flag in the outcome the thread does not park, and the answer takes the
            // fail branch.
            if (usable)
                outcome.released = released;
            return outcome;
        },
        [this, run = std::move(run), fail = std::move(fail)](const Outcome& outcome) {
            --m_handovers;
            // The connection's thread waits for this run unless a closing woke it.
            const bool owned = outcome.released && !m_closed;
            if (owned && run)
                run();
            else if (!owned && fail)
                fail();
            // run may have begun or ended a transaction since the thread took its reading, so the
            // state is read again while that thread is still parked.
            if (owned)
                m_inTransaction = engineInTransaction();
            // Raised only after the last use of the engine here, since the thread may resume at
            // once. The store comes before the wake so the repeated check sees it.
            if (outcome.released) {
                outcome.released->store(true);
                if (m_thread)
                    m_thread->wake();
            }
        });
}

void CustomSQLConnection::push(Work work, Answer answer)
{
    if (!m_async) {
        const Outcome outcome = work(m_engineOpen);
        if (answer)
            answer(outcome);
        return;
    }
    ++m_pending;
    // Stored before the work is posted, so that deliver finds it whenever the outcome arrives.
    m_answers.push_back(std::move(answer));
    auto post = [this](Outcome outcome) {
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome)] { deliver(outcome); }, Qt::QueuedConnection);
    };
    // The work runs right here on the caller's thread, so every work must leave the database alone
    // when told false; the opening relies on m_closing for that.
    if (m_closed) {
        // Nothing runs on a closed connection: only the failure is told, on a later turn.
        post(work(false));
        return;
    }
    m_thread->post([this, work = std::move(work), post] {
        Outcome outcome = work(m_engineOpen && !m_closing.load());
        outcome.inTransaction = engineInTransaction();
        // Copied before the outcome is moved away. Posting must come before waiting, because
        // delivering that very outcome is what raises the flag.
        const std::shared_ptr<std::atomic<bool>> released = outcome.released;
        post(std::move(outcome));
        if (released)
            m_thread->waitUntil([this, released] { return released->load() || m_closing.load(); });
    });
}

void CustomSQLConnection::deliver(const Outcome& outcome)
{
    if (m_answers.empty())
        return;
    // Listeners and answers may drop the last reference to this connection.
    const ConnectionPtr keep = weak_from_this().lock();
    --m_pending;
    // The answer leaves the deque and the pending count before it runs, so it can issue new
    // operations without disturbing the order.
    const Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    // Outcomes delivered after close() may carry a transaction that went with the handle, so they
    // are stored as false.
    m_inTransaction = !m_closed && outcome.inTransaction;
    if (answer)
        answer(outcome);
}
