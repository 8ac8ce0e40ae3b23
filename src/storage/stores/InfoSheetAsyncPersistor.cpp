/*
 * Feeds information sheets to the inherited write queue, one row per alphaj. On opening, initDB
 * lists the file's tables and settles which table belongs to the layer before the base class goes
 * on; onInitDB then records the owner from that same listing. addISMs queues models, and the
 * overrides below give the queue each model's key, its row and its update condition.
 */
#include "storage/stores/InfoSheetAsyncPersistor.h"

#include "storage/sql/ComparePredicate.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/sql/FieldExpression.h"
#include "storage/stores/InfoSheetPersistorBase.h"
#include "storage/sql/LayerTableName.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"

namespace {
// Insert and update share this row, so a column added here is written by both.
QVariantMap rowOf(const InfoSheetModel& model)
{
    // The sheet's text alone: no declaration of an encoding it is no longer in.
    return {{InfoSheetPersistorBase::FIELD_ALPHAJ, model.alphaj},
            {InfoSheetPersistorBase::FIELD_XML, model.xml.toString()},
            {InfoSheetPersistorBase::FIELD_DATE, model.date.toString(Qt::ISODateWithMs)}};
}
}

InfoSheetAsyncPersistor::InfoSheetAsyncPersistor(const QString& tableName, InitHandler initHandler, QObject* parent)
    : InfoSheetAsyncPersistor(tableName, false, std::move(initHandler), parent)
{
}

InfoSheetAsyncPersistor::InfoSheetAsyncPersistor(const QString& tableName, bool isEdition, InitHandler initHandler,
                                                 QObject* parent)
    : QueuedPersistor(isEdition ? InfoSheetPersistorBase::EDITION_DATABASE
                                : InfoSheetPersistorBase::CONSULTATION_DATABASE,
                      std::move(initHandler), parent),
      m_tableName(tableName), m_isEdition(isEdition)
{
    // Sheets are fetched again online.
    setDamagedFilePolicy(DamagedFilePolicy::Rebuild);
}

// The empty listing gives a provisional structure, which initDB replaces when the file's own
// tables lead to another name.
std::unique_ptr<TableStructure> InfoSheetAsyncPersistor::createTableStruct()
{
    // The file decides at each opening.
    return InfoSheetPersistorBase::layerSheetTable(m_tableName, _dbName, {});
}

void InfoSheetAsyncPersistor::initDB(const QString& dbName, std::function<void()> handler)
{
    // The file of the folder in force names the layer's table: one written
    // before, or downloaded, by the escaped name alone.
    m_tables = LayerTableName::tablesOf(ConnectionPool::getInstance()->getConnection(dbName));
    const std::unique_ptr<TableStructure> table = InfoSheetPersistorBase::layerSheetTable(m_tableName, _dbName, m_tables);
    // The structure is replaced only when there is none or its table name differs, and before the
    // base initDB runs, which then works with the right table.
    if (!tableStruct() || tableStruct()->tableName() != table->tableName())
        setTableStruct(*table);
    QueuedPersistor::initDB(dbName, std::move(handler));
}

// Relies on m_tables as filled by initDB for this opening. A read-only store records no owner.
void InfoSheetAsyncPersistor::onInitDB()
{
    // On the store's own connection, in order with the table's creation.
    if (!readOnly)
        LayerTableName::recordOwner(sqlConnection(), m_tableName, m_tables);
    QueuedPersistor::onInitDB();
}

QString InfoSheetAsyncPersistor::getObjectKey(const QVariant& object)
{
    // Two models with the same alphaj count as the same object for the queue; a variant of another
    // type is left to the base class.
    if (object.metaType() == QMetaType::fromType<InfoSheetModel>())
        return object.value<InfoSheetModel>().alphaj;
    return QueuedPersistor::getObjectKey(object);
}

void InfoSheetAsyncPersistor::addISMs(const QList<InfoSheetModel>& models)
{
    for (const InfoSheetModel& model : models)
        processObject(QVariant::fromValue(model));
    // Called once after the loop, so the whole list is queued before a write is asked for.
    checkQueues(true);
}

// The variant must hold an InfoSheetModel: for a type that cannot be converted, value() returns a
// default-constructed model and the row would be built from that.
std::optional<QVariantMap> InfoSheetAsyncPersistor::getFieldAndValueForInsert(const QVariant& object)
{
    return rowOf(object.value<InfoSheetModel>());
}

// The condition compares alphaj alone, so the row's XML and date are overwritten whatever the
// stored date, even a later one.
std::optional<std::pair<QVariantMap, PredicatePrinter>> InfoSheetAsyncPersistor::getFieldAndValueAndPredicateForUpdate(
    const QVariant& object)
{
    const InfoSheetModel model = object.value<InfoSheetModel>();
    auto compare = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
    compare->setLeft(std::make_shared<FieldExpression>(InfoSheetPersistorBase::FIELD_ALPHAJ));
    compare->setRight(std::make_shared<LiteralExpression>(model.alphaj));
    return std::make_pair(rowOf(model), PredicatePrinter(compare));
}
