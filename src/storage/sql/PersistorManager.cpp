/*
 * Adds missing columns to a table through a chain of callbacks: get the connection, load the
 * schema, compare names, run one ALTER TABLE per missing column, then call back and start the next
 * waiting request. The steps share one static State, whose token is true while nothing runs. Each
 * asynchronous step carries the generation it began with and gives up if reset has changed it
 * since. The state has no lock, so requests and callbacks are expected on one thread.
 */
#include "storage/sql/PersistorManager.h"

#include "protocol/log/DebugLogger.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/sql/StatementPool.h"

namespace {
// Holds a copy of the structure, as the caller's pointer may no longer be valid when the turn
// comes.
struct Waiting {
    TableStructure structure;
    PersistorManager::Callback callback;
};

struct State {
    bool token = true;
    std::optional<TableStructure> current;
    PersistorManager::Callback callback;
    QList<Waiting> waiting;
    // Raised by reset, so that a callback begun earlier can tell it is out of date.
    quint64 generation = 0;
};

State& state()
{
    static State s;
    return s;
}

const char* const ORIGIN = "PersistorManager";
}

PersistorManager* PersistorManager::getInstance()
{
    static PersistorManager instance;
    return &instance;
}

bool PersistorManager::isIdle()
{
    return state().token;
}

void PersistorManager::reset()
{
    // The generation outlives the cleared state: starting again from 0 would let an old callback
    // match. Callbacks of the forgotten requests are dropped without being run.
    const quint64 generation = state().generation + 1;
    state() = State();
    state().generation = generation;
}

void PersistorManager::asyncCompareClassWithDB(const TableStructure* structure, Callback callback, bool fromWaitingList)
{
    State& s = state();
    // Without a structure the callback runs at once, and neither the token nor the queue is
    // touched.
    if (!structure) {
        DebugLogger::error(QStringLiteral("Attention, aucune TableStruct passée"), ORIGIN, "asyncCompareClassWithDB");
        if (callback)
            callback();
        return;
    }
    // A request taken from the queue passes although the token is false: the token stays held
    // between two comparisons, so a new request cannot slip in ahead of those waiting.
    if (!s.token && !fromWaitingList) {
        s.waiting.append(Waiting{*structure, std::move(callback)});
        return;
    }
    s.token = false;
    s.current = *structure;
    s.callback = std::move(callback);
    DebugLogger::info(QStringLiteral("Comparaison de la structure de la bdd ") + structure->databaseName()
                          + QStringLiteral(" avec la structure du persistor"),
                      ORIGIN, "asyncCompareClassWithDB");
    if (structure->databaseName().isEmpty()) {
        endCurrent();
        return;
    }
    const quint64 generation = s.generation;
    // The callbacks keep a copy because the pointer may lead to a local variable of next, gone
    // once this call returns.
    const TableStructure copy = *structure;
    // Shared by a failed connection and a failed schema read. Both end the comparison in the
    // normal way, so the callback runs and the queue moves on.
    auto unreadable = [generation] {
        if (generation != state().generation)
            return;
        DebugLogger::info(QStringLiteral("Le schéma de la table n'a pas pu être chargé. (La table n'est peut être pas "
                                         "encore créée)"),
                          ORIGIN, "asyncCompareClassWithDB");
        endCurrent();
    };
    ConnectionPool::getInstance()->getAsyncConnection(
        copy.databaseName(),
        [copy, generation, unreadable](const ConnectionPtr& connection) {
            if (generation != state().generation)
                return;
            connection->loadSchema(copy.tableName(),
                                   [copy, generation, unreadable](const std::optional<QList<TableField>>& fields,
                                                                  const SQLError&) {
                                       if (generation != state().generation)
                                           return;
                                       if (!fields)
                                           unreadable();
                                       else
                                           compareWith(copy, *fields);
                                   });
        },
        [unreadable](const SQLError&) { unreadable(); });
}

void PersistorManager::compareWith(const TableStructure& structure, const QList<TableField>& fileColumns)
{
    QStringList names;
    for (const TableField& f : fileColumns)
        names << f.name;
    QList<TableField> missing;
    // Columns are matched by name alone; a different type in the file is left as it is.
    for (const TableField& f : structure.tableFieldList())
        if (!names.contains(f.name))
            missing << f;
    addColumns(structure, missing);
}

// Calls itself with a shorter list until nothing is left: missing a, b and c are added as c, b, a.
// The list is passed by value, so each pending callback owns what remains.
void PersistorManager::addColumns(const TableStructure& structure, QList<TableField> missing)
{
    if (missing.isEmpty()) {
        endCurrent();
        return;
    }
    // From the last missing field to the first.
    const TableField field = missing.takeLast();
    DebugLogger::info(QStringLiteral("Ajout de la colonne ") + field.name + QStringLiteral(" à la table ")
                          + structure.tableName(),
                      ORIGIN, "asyncCompareClassWithDB");
    const QString sql = QLatin1String("ALTER TABLE ") + structure.sqlTableName() + QLatin1String(" ADD COLUMN ")
                        + TableStructure::quoteIdentifier(field.name) + QLatin1Char(' ') + field.type
                        + QLatin1Char(';');
    const ConnectionPtr connection = ConnectionPool::getInstance()->sqlAsyncConnections().value(structure.databaseName());
    // Without a connection the field is skipped, and the recursion still reaches endCurrent.
    if (!connection) {
        addColumns(structure, missing);
        return;
    }
    const quint64 generation = state().generation;
    StatementPool::getInstance()->processStatement(connection, sql, {},
                                                   [structure, missing, generation](const std::optional<SQLResult>&) {
                                                       // The result is not examined: after a failed ALTER
                                                       // TABLE the remaining columns are still tried.
                                                       if (generation == state().generation)
                                                           addColumns(structure, missing);
                                                   });
}

void PersistorManager::endCurrent()
{
    State& s = state();
    // Taken out of the state before it runs, so that a callback which resets and starts a new
    // comparison does not have its new callback overwritten or run here.
    const Callback callback = std::exchange(s.callback, {});
    s.current.reset();
    const quint64 generation = s.generation;
    if (callback)
        callback();
    // If the callback called reset, the state belongs to a newer generation; going on would free
    // the token under a comparison that may be running.
    if (generation == state().generation)
        next();
}

void PersistorManager::next()
{
    State& s = state();
    if (s.waiting.isEmpty()) {
        s.token = true;
        return;
    }
    Waiting w = s.waiting.takeFirst();
    asyncCompareClassWithDB(&w.structure, std::move(w.callback), true);
}
