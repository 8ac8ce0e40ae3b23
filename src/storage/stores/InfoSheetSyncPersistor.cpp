/*
 * Reads and rewrites single sheets by object id, on whatever connection the pool gives at that
 * moment. Both operations first call refreshConnection, which does nothing while the connection is
 * the same. When it has changed, the store adopts it, finds the layer's table name in that file
 * and creates the table if writing is allowed. A store can therefore outlive a change of work mode
 * without being rebuilt.
 */
#include "storage/stores/InfoSheetSyncPersistor.h"

#include "storage/sql/ComparePredicate.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LayerTableName.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"

#include <QDateTime>

namespace {
std::shared_ptr<ComparePredicate> alphajEquals(const QString& alphaJ)
{
    auto compare = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
    compare->setLeft(std::make_shared<FieldExpression>(InfoSheetPersistorBase::FIELD_ALPHAJ));
    compare->setRight(std::make_shared<LiteralExpression>(alphaJ));
    return compare;
}
}

InfoSheetSyncPersistor::InfoSheetSyncPersistor(const QString& tableName, const QString& dbName, const QString& folder,
                                               QObject* parent)
    : InfoSheetPersistorBase(tableName, dbName, parent), m_folder(folder)
{
    // During construction the virtual call resolves to this class's own initDB, for derived stores
    // too.
    initDB(m_databaseName);
}

ConnectionPtr InfoSheetSyncPersistor::poolConnection() const
{
    ConnectionPool* pool = ConnectionPool::getInstance();
    return m_folder.isNull() ? pool->getConnection(m_databaseName) : pool->getConnectionInFolder(m_databaseName, m_folder);
}

void InfoSheetSyncPersistor::initDB(const QString& dbName, std::function<void()> handler)
{
    // A null name keeps the present database and only refreshes the connection.
    if (!dbName.isNull())
        m_databaseName = dbName;
    refreshConnection();
    if (handler)
        handler();
}

void InfoSheetSyncPersistor::refreshConnection()
{
    const ConnectionPtr connection = poolConnection();
    // The table was settled when this connection was adopted, so repeated reads skip listing the
    // file's tables.
    if (connection == sqlConnection())
        return;
    setSqlConnection(connection);
    // Each file names the layer's table its own way: one written before,
    // or downloaded, by the escaped name alone.
    const LayerTableName::Listing tables = LayerTableName::tablesOf(connection);
    const std::unique_ptr<TableStructure> table = layerSheetTable(m_tableName, m_databaseName, tables);
    // The structure is replaced only when the name differs, and before createTable, which is given
    // no table of its own.
    if (!tableStruct() || tableStruct()->tableName() != table->tableName())
        setTableStruct(*table);
    // After a switch of work mode the new file may not hold the table yet.
    if (!readOnly) {
        createTable({});
        LayerTableName::recordOwner(connection, m_tableName, tables);
    }
}

XmlAnswer InfoSheetSyncPersistor::getInfoSheet(const QString& alphaJ)
{
    refreshConnection();
    const std::optional<SQLResult> result = doSelect({FIELD_XML}, PredicatePrinter(alphajEquals(alphaJ)));
    // An unset result and an empty one both read as no sheet.
    if (!result || result->data.isEmpty())
        return {};
    return parseStoredSheet(result->data.first().value(FIELD_XML).toString());
}

bool InfoSheetSyncPersistor::rewriteInfoSheet(const QString& alphaJ, const XmlAnswer& sheet)
{
    if (!sheet.isXml() || alphaJ.isEmpty())
        return false;
    refreshConnection();
    // This is an update, so it adds no row for an object that has none. The date is renewed with
    // the text.
    return doUpdate(QVariantMap{{FIELD_XML, sheet.toString()},
                                {FIELD_DATE, QDateTime::currentDateTime().toString(Qt::ISODateWithMs)}},
                    PredicatePrinter(alphajEquals(alphaJ)));
}
