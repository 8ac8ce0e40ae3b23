#pragma once

#include "protocol/events/ManagerBase.h"
#include "storage/sql/CustomSQLConnection.h"
#include "storage/sql/PredicatePrinter.h"
#include "storage/sql/SQLResult.h"
#include "storage/sql/TableStructure.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// Base of every local store: binds the store to one table of one database,
// creates the table from the store's structure and turns reads and writes into
// statements with bound parameters, synchronous or asynchronous. Reads cover
// the main file and every split part attached to the connection that holds
// the store's table.
class PersistorBase : public ManagerBase {
    Q_OBJECT
public:
    // MD5 of the application URL; null until an application is picked.
    static inline QString PREFIX_APPNAME;
    static inline const QString PREFIX_DBNAME = QStringLiteral("app_");
    // database name + "||" + table name -> the store that owns the table.
    static QHash<QString, QPointer<PersistorBase>>& allPersistorInstance();
    // connection id -> schema names attached to it, in order of attachment.
    static QHash<int, QStringList>& attachedDBs();
    static void attachDB(const CustomSQLConnection& connection, const QString& schemaName);
    // connection id -> schema -> the tables it holds (lower case), listed once
    // when the pool attached it.
    static QHash<int, QHash<QString, QSet<QString>>>& attachedTables();
    static void setAttachedTables(const CustomSQLConnection& connection, const QString& schemaName,
                                  const QStringList& tableNames);
    // The schemas attached to the connection that hold the table, in order of
    // attachment; one whose tables were never listed counts as holding it.
    static QStringList attachedDBsHolding(int connectionId, const QString& tableName);
    // Empties the shared values (tests).
    static void resetSharedValues();

    explicit PersistorBase(QObject* parent = nullptr);
    ~PersistorBase() override;

    // Built through createTableStruct() on first use; null when the store has none.
    TableStructure* tableStruct();
    void setTableStruct(const TableStructure& structure);

    const ConnectionPtr& sqlConnection() const { return m_connection; }
    virtual void setSqlConnection(const ConnectionPtr& connection);
    bool isAsync() const { return _isAsync; }

    // The store cannot use its database (until a later opening succeeds):
    // its reads and writes then answer as failed instead of never.
    bool isUnavailable() const { return !m_unavailableReason.isNull(); }
    const QString& unavailableReason() const { return m_unavailableReason; }

    // Binds the store to `dbName` through the pool and creates its table. An
    // asynchronous store calls `handler` once the creating statement has run.
    virtual void initDB(const QString& dbName, std::function<void()> handler = {});

    using SelectHandler = std::function<void(const std::optional<SQLResult>& result)>;
    using WriteHandler = std::function<void(bool success)>;

    // `fields`: columns of the table (an entry may read "DISTINCT column"), all
    // of them when empty. Every column named must belong to the table.
    std::optional<SQLResult> doSelect(const QStringList& fields = {}, PredicatePrinter predicate = PredicatePrinter(),
                                      SelectHandler handler = {});
    bool doUpdate(const QVariantMap& fieldsToUpdate, PredicatePrinter predicate = PredicatePrinter(),
                  WriteHandler handler = {});
    void doDelete(PredicatePrinter predicate = PredicatePrinter(), WriteHandler handler = {});
    bool doInsert(const QVariantMap& fieldsAndValues, WriteHandler handler = {});

    static QString deleteLastChar(const QString& text);
    // A text column's value: a null text is bound as SQL null, so an absent value stays absent.
    static QVariant textColumn(const QString& text);
    // A read column as text; SQL null gives a null text.
    static QString columnText(const QVariant& value);
    // Forgets what the store keeps in memory about its table.
    virtual void reset();

    // The statements as they are run; `error` tells why one cannot be.
    struct Statement {
        QString sql;
        QVariantMap parameters;
        QString error;
        bool ok() const { return error.isEmpty(); }
    };
    Statement selectStatement(const QStringList& fields, PredicatePrinter& predicate);
    Statement updateStatement(const QVariantMap& fieldsToUpdate, PredicatePrinter& predicate);
    Statement deleteStatement(PredicatePrinter& predicate);
    Statement insertStatement(const QVariantMap& fieldsAndValues);

    // A read-only store creates no table and loads no keys.
    bool readOnly = false;

protected:
    // The store's table; overridden by every store.
    virtual std::unique_ptr<TableStructure> createTableStruct();
    // Row id the engine gave a row inserted asynchronously.
    virtual void addLastInsertedRowId(qint64 rowId);
    // The asynchronous connection could not be opened; the store stays unbound.
    virtual void onInitDBFailed(const QString& dbName);
    // Why the last opening of the asynchronous connection failed.
    const SQLError& initDBError() const { return m_initDBError; }
    // A store that asks for it has its file checked each time its asynchronous
    // connection opens, before its table is touched: a file that opens but
    // fails the check is reported through onInitDBFailed as damaged.
    void setChecksIntegrityAtOpening(bool value) { m_checksIntegrityAtOpening = value; }
    // The opened connection through which the last damage was found; null
    // when the opening itself failed.
    ConnectionPtr damagedConnection() const { return m_damagedConnection.lock(); }
    void createTable(std::function<void()> handler);
    void setUnavailable(const QString& reason) { m_unavailableReason = reason.isNull() ? QString("") : reason; }
    // Inserts replace a row that already holds their key instead of failing
    // on it (stores whose rows can be written by another client of the file).
    void setInsertReplacesExisting(bool value) { m_insertReplacesExisting = value; }

    bool _isAsync = false;
    bool _needsPersistorStructureCheck = false;

private:
    QString checkColumns(const QStringList& columns);
    QString checkPredicate(PredicatePrinter& predicate);
    void failLater(const SelectHandler& handler);
    void failLater(const WriteHandler& handler);
    // Without a connection: refused, answered as failed when the store is unavailable.
    bool refuseWithoutConnection(const char* method);
    void refuse(const QString& error, const char* method);
    void bindOpenedConnection(const ConnectionPtr& connection, const std::function<void()>& handler);
    void checkIntegrity(const QString& dbName, const ConnectionPtr& connection, const std::function<void()>& handler);
    // The parameters of a cached insert text whose names differ from the columns.
    QVariantMap renamedParameters(const QVariantMap& fieldsAndValues, const QString& keyName) const;

    // The last insert text built and what it was built from.
    struct InsertText {
        QStringList columns;
        QString tableName;
        bool autoIncrement = false;
        QString keyName;
        bool replaces = false;
        QString sql;
        // The values go under their column names, none left out.
        bool parametersAsColumns = false;
    };
    InsertText m_insertText;

    std::unique_ptr<TableStructure> m_tableStruct;
    bool m_tableStructBuilt = false;
    ConnectionPtr m_connection;
    SQLError m_initDBError;
    std::weak_ptr<CustomSQLConnection> m_damagedConnection;
    bool m_checksIntegrityAtOpening = false;
    bool m_insertReplacesExisting = false;
    QString m_unavailableReason;
};
