/*
 * Builds the SQL for one table, checks names and conditions against the table's structure, and
 * runs it through the statement pool on the store's connection. initDB gets the connection, checks
 * the file if asked to, then creates the table; the do* methods turn their arguments into a
 * Statement, refuse it if it carries an error, and otherwise send it. With _isAsync set the
 * outcome comes through the handler, without it through the return value, or the log for a
 * deletion. Static maps keyed by connection id record the attached databases and their tables,
 * which selectStatement reads together with main.
 */
#include "storage/stores/PersistorBase.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/util/StringUtils.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/sql/StatementPool.h"

#include <QTimer>

namespace {
const QString DISTINCT = QStringLiteral("DISTINCT ");
const QString INTEGRITY_CHECK = QStringLiteral("PRAGMA quick_check");
}

// Holds weak pointers, so the registry keeps no store alive and a deleted one reads as null.
QHash<QString, QPointer<PersistorBase>>& PersistorBase::allPersistorInstance()
{
    static QHash<QString, QPointer<PersistorBase>> instances;
    return instances;
}

QHash<int, QStringList>& PersistorBase::attachedDBs()
{
    static QHash<int, QStringList> attached;
    return attached;
}

// Only notes the schema name for later reads; no ATTACH statement is sent from here. The list
// keeps the order of the calls, which is also the order of the UNION parts in selectStatement, and
// a name noted twice counts once.
void PersistorBase::attachDB(const CustomSQLConnection& connection, const QString& schemaName)
{
    QStringList& schemas = attachedDBs()[connection.id()];
    if (!schemas.contains(schemaName))
        schemas << schemaName;
}

QHash<int, QHash<QString, QSet<QString>>>& PersistorBase::attachedTables()
{
    static QHash<int, QHash<QString, QSet<QString>>> tables;
    return tables;
}

void PersistorBase::setAttachedTables(const CustomSQLConnection& connection, const QString& schemaName,
                                      const QStringList& tableNames)
{
    // The new list replaces the old one. An empty list still leaves an entry, which says that the
    // schema is known to hold no table, unlike a schema never listed.
    QSet<QString>& tables = attachedTables()[connection.id()][schemaName];
    tables.clear();
    // The engine compares table names without regard to letter case.
    for (const QString& name : tableNames)
        tables.insert(name.toLower());
}

QStringList PersistorBase::attachedDBsHolding(int connectionId, const QString& tableName)
{
    const QHash<QString, QSet<QString>> listed = attachedTables().value(connectionId);
    const QString wanted = tableName.toLower();
    QStringList schemas;
    for (const QString& schema : attachedDBs().value(connectionId)) {
        const auto it = listed.constFind(schema);
        // Only a known absence excludes a schema. With a and b attached and only a listed, as
        // holding poi_x, asking for POI_Y gives b alone and asking for POI_X gives both.
        if (it == listed.constEnd() || it->contains(wanted))
            schemas << schema;
    }
    return schemas;
}

void PersistorBase::resetSharedValues()
{
    PREFIX_APPNAME = QString();
    // Clearing the maps deletes no store, but connections still open lose their noted schemas:
    // their reads cover main only until attachDB is called again.
    allPersistorInstance().clear();
    attachedDBs().clear();
    attachedTables().clear();
}

PersistorBase::PersistorBase(QObject* parent) : ManagerBase(parent) {}

PersistorBase::~PersistorBase() = default;

// A subclass describes its table by overriding this. Without a structure, createTable and the do*
// methods send no statement.
std::unique_ptr<TableStructure> PersistorBase::createTableStruct()
{
    return nullptr;
}

TableStructure* PersistorBase::tableStruct()
{
    if (!m_tableStructBuilt && !m_tableStruct) {
        // Set before the call, so that createTableStruct is not run again even when it returns
        // null or itself asks for the structure.
        m_tableStructBuilt = true;
        m_tableStruct = createTableStruct();
    }
    return m_tableStruct.get();
}

void PersistorBase::setTableStruct(const TableStructure& structure)
{
    m_tableStructBuilt = true;
    // The cached insert text is matched on a few properties of the structure, not on all of it, so
    // it is dropped together with the old structure. Pointers obtained from tableStruct() before
    // this call are no longer valid.
    m_insertText = {};
    m_tableStruct = std::make_unique<TableStructure>(structure);
}

void PersistorBase::setSqlConnection(const ConnectionPtr& connection)
{
    m_connection = connection;
}

// In synchronous mode the connection is set on return and the handler is not used. In asynchronous
// mode the pool's answer leads either to the handler, after the optional check and the table's
// creation, or to onInitDBFailed.
void PersistorBase::initDB(const QString& dbName, std::function<void()> handler)
{
    ConnectionPool* pool = ConnectionPool::getInstance();
    if (!_isAsync) {
        setSqlConnection(pool->getConnection(dbName));
        if (!readOnly)
            createTable({});
        return;
    }
    // The pool may answer after the store is deleted; the weak pointer lets both callbacks notice
    // it.
    QPointer<PersistorBase> self(this);
    pool->getAsyncConnection(
        dbName,
        [self, dbName, handler](const ConnectionPtr& connection) {
            if (!self)
                return;
            if (self->m_checksIntegrityAtOpening)
                self->checkIntegrity(dbName, connection, handler);
            else
                self->bindOpenedConnection(connection, handler);
        },
        [self, dbName](const SQLError& error) {
            if (!self)
                return;
            // Recorded before onInitDBFailed, so that an override can read it. No connection came
            // back here, so a damaged one kept from an earlier check is let go.
            self->m_initDBError = error;
            self->m_damagedConnection.reset();
            self->onInitDBFailed(dbName);
        });
}

// A read-only store does not create its table, so the handler runs directly; otherwise createTable
// runs it.
void PersistorBase::bindOpenedConnection(const ConnectionPtr& connection, const std::function<void()>& handler)
{
    m_unavailableReason = QString();
    setSqlConnection(connection);
    if (readOnly) {
        if (handler)
            handler();
        return;
    }
    createTable(handler);
}

// The check comes before the connection is given to the store, so none of the store's own
// statements use it until the file is found sound. A closed connection starts the opening over, a
// sound file goes on to bindOpenedConnection, and damage ends in onInitDBFailed without calling
// the handler.
void PersistorBase::checkIntegrity(const QString& dbName, const ConnectionPtr& connection,
                                   const std::function<void()>& handler)
{
    QPointer<PersistorBase> self(this);
    // Held until the answer, which therefore always comes.
    auto answer = [self, checked = connection, dbName, handler](const std::optional<SQLResult>& result) {
        if (!self)
            return;
        // Closed meanwhile (a switch of work mode): nothing was learnt of the file.
        if (checked->isClosed()) {
            // The opening starts again with the same handler, which has not run yet.
            self->initDB(dbName, handler);
            return;
        }
        // A sound file answers one row reading "ok"; anything else lists damage.
        const bool sound = result && result->data.size() == 1
                           && result->data.first().value(result->data.first().firstKey()).toString()
                                  == QLatin1String("ok");
        // The row count is tested first, so first() is reached only with exactly one row, and the
        // value is taken under whatever name the column has. No result, two rows, or one row with
        // another text all count as damage.
        if (sound) {
            self->bindOpenedConnection(checked, handler);
            return;
        }
        self->m_initDBError = SQLError(QStringLiteral("Contrôle d'intégrité en échec"), checked->filePath(),
                                       SQLError::SQLITE_CORRUPT_CODE);
        // Kept by the store so that onInitDBFailed, which runs later, can still reach the
        // connection once this callback has released its own copy.
        self->m_damagedConnection = checked;
        // Not from inside the connection's own turn: the damaged file's connection gets closed.
        QTimer::singleShot(0, self, [self, dbName] {
            if (self)
                self->onInitDBFailed(dbName);
        });
    };
    StatementPool::getInstance()->processStatement(connection, INTEGRITY_CHECK, {}, answer);
}

// The base only logs: m_connection stays as it was. An override can rely on m_initDBError and
// m_damagedConnection, both brought up to date before this call.
void PersistorBase::onInitDBFailed(const QString& dbName)
{
    DebugLogger::error(QStringLiteral("Impossible d'ouvrir la BDD ") + dbName, this, "initDB");
}

// The connection, not _isAsync, decides here how the statement is run. The handler follows the
// statement whatever its result.
void PersistorBase::createTable(std::function<void()> handler)
{
    TableStructure* structure = tableStruct();
    if (!structure)
        return;
    const QString sql = structure->createTableText();
    if (sql.isEmpty())
        return;
    if (m_connection && m_connection->isAsync()) {
        StatementPool::getInstance()->processStatement(m_connection, sql, {},
                                                       [handler](const std::optional<SQLResult>&) {
                                                           if (handler)
                                                               handler();
                                                       });
        return;
    }
    StatementPool::getInstance()->processStatement(m_connection, sql);
    if (handler)
        handler();
}

// Returns the error for the first unknown column, or an empty string when all are known. Column
// names are written into the SQL text, where no parameter can stand for them, so only names of the
// structure may pass. The structure must exist: the statement builders test it first.
QString PersistorBase::checkColumns(const QStringList& columns)
{
    TableStructure* structure = tableStruct();
    for (const QString& column : columns)
        if (!structure->hasField(column))
            return QStringLiteral("Colonne inconnue de la table ") + structure->tableName() + QStringLiteral(" : ")
                   + column;
    return {};
}

// An invalid predicate is refused with its own error text before its columns are looked at. Those
// columns must belong to the table, like the ones read or written.
QString PersistorBase::checkPredicate(PredicatePrinter& predicate)
{
    if (!predicate.isValid())
        return QStringLiteral("Condition refusée : ") + predicate.errorText();
    return checkColumns(predicate.fieldNames());
}

PersistorBase::Statement PersistorBase::selectStatement(const QStringList& fields, PredicatePrinter& predicate)
{
    Statement out;
    TableStructure* structure = tableStruct();
    if (!structure) {
        out.error = QStringLiteral("Aucune structure de table");
        return out;
    }
    QStringList columns;
    if (fields.isEmpty()) {
        // No field given means every column of the structure, named one by one rather than by a
        // star, so that the UNION parts agree in number and order even if the tables were laid out
        // differently.
        for (const TableField& f : structure->tableFieldList())
            columns << TableStructure::quoteIdentifier(f.name);
    } else {
        for (const QString& entry : fields) {
            QString column = entry.trimmed();
            bool distinct = false;
            // The prefix is taken off before the check, which knows bare names only, and put back
            // outside the quotes, where it is a keyword and not part of the name. SQL accepts it
            // only right after SELECT, so it belongs on the first entry.
            if (column.startsWith(DISTINCT, Qt::CaseInsensitive)) {
                distinct = true;
                column = column.mid(DISTINCT.size()).trimmed();
            }
            if (const QString error = checkColumns({column}); !error.isEmpty()) {
                out.error = error;
                return out;
            }
            columns << (distinct ? DISTINCT : QString()) + TableStructure::quoteIdentifier(column);
        }
    }
    if (const QString error = checkPredicate(predicate); !error.isEmpty()) {
        out.error = error;
        return out;
    }
    const QString columnText = columns.join(QLatin1Char(','));
    const QString table = structure->sqlTableName();
    // Only the condition is repeated in each part. The limit comes once, at the end, where it caps
    // the total over all databases: a limit of 101 gives at most 101 rows, not 101 from each.
    const QString where = predicate.whereText();
    out.sql = QLatin1String("SELECT ") + columnText + QLatin1String(" FROM main.") + table + where;
    // A part without the table would make the whole read fail.
    if (m_connection)
        for (const QString& schema :
             attachedDBsHolding(m_connection->id(), StringUtils::escapeSQL(structure->tableName())))
            out.sql += QLatin1String(" UNION SELECT ") + columnText + QLatin1String(" FROM ")
                       + TableStructure::quoteIdentifier(schema) + QLatin1Char('.') + table + where;
    out.sql += predicate.limitText();
    // The parts repeat the same named parameters, so one map of values serves them all.
    out.parameters = predicate.mapFieldValue();
    return out;
}

PersistorBase::Statement PersistorBase::updateStatement(const QVariantMap& fieldsToUpdate, PredicatePrinter& predicate)
{
    Statement out;
    TableStructure* structure = tableStruct();
    if (!structure) {
        out.error = QStringLiteral("Aucune structure de table");
        return out;
    }
    if (fieldsToUpdate.isEmpty())
        out.error = QStringLiteral("Aucune colonne à mettre à jour");
    else
        out.error = checkColumns(fieldsToUpdate.keys());
    // The predicate is checked only when the columns passed, so that its result does not overwrite
    // a first error.
    if (out.ok())
        out.error = checkPredicate(predicate);
    if (!out.ok())
        return out;
    QStringList assignments;
    for (auto it = fieldsToUpdate.cbegin(); it != fieldsToUpdate.cend(); ++it) {
        const QString parameter = StringUtils::escapeSQL(it.key());
        // If two column names escape to the same parameter, the map could hold only one of the
        // values and both columns would receive it, so the update is refused.
        if (out.parameters.contains(parameter)) {
            out.error = QStringLiteral("Deux colonnes pour un paramètre : ") + parameter;
            return out;
        }
        assignments << TableStructure::quoteIdentifier(it.key()) + QLatin1String("=:") + parameter;
        out.parameters.insert(parameter, it.value());
    }
    const QString condition = predicate.toString();
    const QVariantMap& conditionValues = predicate.mapFieldValue();
    for (auto it = conditionValues.cbegin(); it != conditionValues.cend(); ++it)
        out.parameters.insert(it.key(), it.value());
    // The table is named without a schema, and the engine then looks in main before the attached
    // databases: when main has the table, rows that a read brought from an attached database are
    // left unchanged.
    out.sql = QLatin1String("UPDATE ") + structure->sqlTableName() + QLatin1String(" SET ")
              + assignments.join(QLatin1Char(',')) + QLatin1Char(' ') + condition;
    return out;
}

PersistorBase::Statement PersistorBase::deleteStatement(PredicatePrinter& predicate)
{
    Statement out;
    TableStructure* structure = tableStruct();
    if (!structure) {
        out.error = QStringLiteral("Aucune structure de table");
        return out;
    }
    out.error = checkPredicate(predicate);
    if (!out.ok())
        return out;
    out.sql = QLatin1String("DELETE FROM ") + structure->sqlTableName() + predicate.toString();
    out.parameters = predicate.mapFieldValue();
    return out;
}

// Each column is checked on every call, even when the cached text is reused. The map sorts its
// keys, so rows of the same columns come in the same order and can be compared with the cached
// list position by position.
PersistorBase::Statement PersistorBase::insertStatement(const QVariantMap& fieldsAndValues)
{
    Statement out;
    TableStructure* structure = tableStruct();
    if (!structure) {
        out.error = QStringLiteral("Aucune structure de table");
        return out;
    }
    const TableField* key = structure->getPrimaryKey();
    const QString& keyName = key ? key->name : QString();
    // A store writes rows of the same columns over and over: the text is built once for them.
    InsertText& cached = m_insertText;
    bool hit = !cached.sql.isEmpty() && cached.columns.size() == fieldsAndValues.size()
               && cached.tableName == structure->tableName() && cached.autoIncrement == structure->autoIncrementId()
               && cached.keyName == keyName && cached.replaces == m_insertReplacesExisting;
    qsizetype i = 0;
    for (auto it = fieldsAndValues.cbegin(); it != fieldsAndValues.cend(); ++it, ++i) {
        if (!structure->hasField(it.key())) {
            out.error = QStringLiteral("Colonne inconnue de la table ") + structure->tableName() + QStringLiteral(" : ")
                        + it.key();
            return out;
        }
        // Once hit is false the comparison is skipped, so at(i) is read only when both lists have
        // the same size.
        hit = hit && cached.columns.at(i) == it.key();
    }
    if (hit) {
        out.sql = cached.sql;
        // The caller's map serves as it is only when no key was renamed or left out; otherwise the
        // values are put again under the names used in the text.
        out.parameters = cached.parametersAsColumns ? fieldsAndValues : renamedParameters(fieldsAndValues, keyName);
        return out;
    }
    QStringList columns;
    QStringList values;
    for (auto it = fieldsAndValues.cbegin(); it != fieldsAndValues.cend(); ++it) {
        // The engine numbers the key.
        if (structure->autoIncrementId() && key && key->name == it.key())
            continue;
        const QString parameter = StringUtils::escapeSQL(it.key());
        if (out.parameters.contains(parameter)) {
            out.error = QStringLiteral("Deux colonnes pour un paramètre : ") + parameter;
            return out;
        }
        columns << TableStructure::quoteIdentifier(it.key());
        values << QLatin1Char(':') + parameter;
        out.parameters.insert(parameter, it.value());
    }
    // Reached with an empty map, or when the auto-numbered key was the only column given.
    if (columns.isEmpty()) {
        out.error = QStringLiteral("Aucune colonne à insérer");
        return out;
    }
    // With OR REPLACE, a stored row that clashes on a unique key is deleted and a new one
    // inserted, so a column missing from the map takes its default and not its former value.
    out.sql = (m_insertReplacesExisting ? QLatin1String("INSERT OR REPLACE INTO ") : QLatin1String("INSERT INTO "))
              + structure->sqlTableName() + QLatin1Char('(') + columns.join(QLatin1Char(','))
              + QLatin1String(") VALUES(") + values.join(QLatin1Char(',')) + QLatin1String(");");
    // All the given columns are kept, the auto-numbered key included, because the next call is
    // compared by its whole map. The cache is filled after the refusals above, so a refused row
    // leaves the former text in place.
    cached.columns = fieldsAndValues.keys();
    cached.tableName = structure->tableName();
    cached.autoIncrement = structure->autoIncrementId();
    cached.keyName = keyName;
    cached.replaces = m_insertReplacesExisting;
    cached.sql = out.sql;
    // With an auto-numbered key id, the fields id and name leave a single parameter: the two lists
    // differ, and later calls go through renamedParameters.
    cached.parametersAsColumns = out.parameters.keys() == cached.columns;
    return out;
}

// Meant for a cache hit: it reads autoIncrement from the cached text, and needs no test for two
// columns sharing a parameter, since that was made when the text was built.
QVariantMap PersistorBase::renamedParameters(const QVariantMap& fieldsAndValues, const QString& keyName) const
{
    QVariantMap parameters;
    for (auto it = fieldsAndValues.cbegin(); it != fieldsAndValues.cend(); ++it)
        if (!(m_insertText.autoIncrement && it.key() == keyName))
            parameters.insert(StringUtils::escapeSQL(it.key()), it.value());
    return parameters;
}

void PersistorBase::refuse(const QString& error, const char* method)
{
    DebugLogger::error(error, this, method);
}

// The handler runs on a later turn of the event loop, as a real asynchronous answer would, so it
// is not called from inside the caller's own call. The store is the timer's context, so nothing
// runs if it is deleted first. In synchronous mode the return value alone tells of the refusal.
void PersistorBase::failLater(const SelectHandler& handler)
{
    if (_isAsync && handler)
        QTimer::singleShot(0, this, [handler] { handler(std::nullopt); });
}

void PersistorBase::failLater(const WriteHandler& handler)
{
    if (_isAsync && handler)
        QTimer::singleShot(0, this, [handler] { handler(false); });
}

// True means refused. The two messages tell a store marked unavailable from one whose connection
// was simply not set.
bool PersistorBase::refuseWithoutConnection(const char* method)
{
    if (m_connection)
        return false;
    if (isUnavailable())
        DebugLogger::error(QStringLiteral("BDD indisponible : ") + m_unavailableReason, this, method);
    else
        DebugLogger::error(QStringLiteral("Impossible de déterminer la SQLConnection associée"), this, method);
    return true;
}

// The predicate is a copy because the builders take it by non-const reference. In asynchronous
// mode the returned value is empty whatever happens, and the rows go to the handler.
std::optional<SQLResult> PersistorBase::doSelect(const QStringList& fields, PredicatePrinter predicate,
                                                 SelectHandler handler)
{
    if (refuseWithoutConnection("doSelect")) {
        // Only an unavailable store answers with a failure; one that has no connection yet leaves
        // the handler uncalled.
        if (isUnavailable())
            failLater(handler);
        return std::nullopt;
    }
    if (!tableStruct())
        return std::nullopt;
    const Statement statement = selectStatement(fields, predicate);
    if (!statement.ok()) {
        refuse(statement.error, "doSelect");
        failLater(handler);
        return std::nullopt;
    }
    if (_isAsync) {
        // An empty function stands in for a missing handler, so the pool is given a callable in
        // either case.
        StatementPool::getInstance()->processStatement(m_connection, statement.sql, statement.parameters,
                                                       handler ? handler : [](const std::optional<SQLResult>&) {});
        return std::nullopt;
    }
    return StatementPool::getInstance()->processStatement(m_connection, statement.sql, statement.parameters);
}

// In asynchronous mode false is returned even for a statement that was sent, so only the handler
// tells the outcome.
bool PersistorBase::doUpdate(const QVariantMap& fieldsToUpdate, PredicatePrinter predicate, WriteHandler handler)
{
    if (!tableStruct())
        return false;
    if (isUnavailable() && refuseWithoutConnection("doUpdate")) {
        failLater(handler);
        return false;
    }
    const Statement statement = updateStatement(fieldsToUpdate, predicate);
    if (!statement.ok()) {
        refuse(statement.error, "doUpdate");
        failLater(handler);
        return false;
    }
    if (_isAsync) {
        StatementPool::getInstance()->processStatement(m_connection, statement.sql, statement.parameters,
                                                       [handler](const std::optional<SQLResult>& result) {
                                                           if (handler)
                                                               handler(result.has_value());
                                                       });
        return false;
    }
    return StatementPool::getInstance()->processStatement(m_connection, statement.sql, statement.parameters).has_value();
}

// Nothing is returned: the outcome goes to the handler in asynchronous mode and to the log in
// synchronous mode.
void PersistorBase::doDelete(PredicatePrinter predicate, WriteHandler handler)
{
    if (!tableStruct())
        return;
    if (isUnavailable() && refuseWithoutConnection("doDelete")) {
        failLater(handler);
        return;
    }
    const Statement statement = deleteStatement(predicate);
    if (!statement.ok()) {
        refuse(statement.error, "doDelete");
        failLater(handler);
        return;
    }
    if (_isAsync) {
        StatementPool::getInstance()->processStatement(m_connection, statement.sql, statement.parameters,
                                                       [handler](const std::optional<SQLResult>& result) {
                                                           if (handler)
                                                               handler(result.has_value());
                                                       });
        return;
    }
    if (StatementPool::getInstance()->processStatement(m_connection, statement.sql, statement.parameters))
        DebugLogger::info(QStringLiteral("Truncate table done"), this, "onDelete");
    else
        DebugLogger::error(QStringLiteral("Truncate table failed"), this, "onDelete");
}

bool PersistorBase::doInsert(const QVariantMap& fieldsAndValues, WriteHandler handler)
{
    if (!tableStruct())
        return false;
    if (isUnavailable() && refuseWithoutConnection("doInsert")) {
        failLater(handler);
        return false;
    }
    const Statement statement = insertStatement(fieldsAndValues);
    if (!statement.ok()) {
        refuse(statement.error, "doInsert");
        failLater(handler);
        return false;
    }
    if (_isAsync) {
        // The store may be gone when the answer comes. The handler runs all the same; only noting
        // the row id, done first, needs the store.
        QPointer<PersistorBase> self(this);
        StatementPool::getInstance()->processStatement(m_connection, statement.sql, statement.parameters,
                                                       [self, handler = std::move(handler)](
                                                           const std::optional<SQLResult>& result) {
                                                           if (result && self)
                                                               self->addLastInsertedRowId(result->lastInsertRowID);
                                                           if (handler)
                                                               handler(result.has_value());
                                                       });
        return false;
    }
    return StatementPool::getInstance()->processStatement(m_connection, statement.sql, statement.parameters).has_value();
}

// Does nothing by default; doInsert calls it after a successful asynchronous insert, before the
// handler.
void PersistorBase::addLastInsertedRowId(qint64) {}

// Keeps null and empty apart. A null text becomes a null variant, whereas a QVariant built
// straight from a null QString is not itself null; an empty but non-null text stays an empty text.
QVariant PersistorBase::textColumn(const QString& text)
{
    return text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// The way back from textColumn: a null value gives a null QString, and an empty text stays
// non-null.
QString PersistorBase::columnText(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// For example "a,b," gives "a,b". An empty text stays empty: left() then gets -1, for which Qt
// returns the whole string.
QString PersistorBase::deleteLastChar(const QString& text)
{
    return text.left(text.size() - 1);
}

void PersistorBase::reset() {}
