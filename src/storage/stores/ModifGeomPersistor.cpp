/*
 * Keeps a local SQL copy of one layer's geometries: rows are queued for insert or update by key,
 * read back by map extent, and moved or deleted one at a time. The box option is read once, in the
 * constructor, and that flag then shapes the table, the written values and the load condition
 * alike. A store that follows a layer chooses its table name before the base class initialises the
 * file, then records the layer as the table's owner on the store's connection. Queued geometries
 * pass through the base queue, which comes back to the overrides here for keys, values and
 * conditions.
 */
#include "storage/stores/ModifGeomPersistor.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/BooleanPredicate.h"
#include "storage/sql/ComparePredicate.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/sql/FieldExpression.h"
#include "storage/stores/GeometryRow.h"
#include "storage/stores/LayerPersistor.h"
#include "storage/sql/LayerTableName.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"
#include "storage/stores/StorageEnvironment.h"

namespace {
// Field first, operator second: both are strings, so swapped arguments would compile and build a
// wrong condition.
std::shared_ptr<ComparePredicate> compare(const QString& field, const QString& op, const QVariant& value)
{
    auto c = std::make_shared<ComparePredicate>(op);
    c->setLeft(std::make_shared<FieldExpression>(field));
    c->setRight(std::make_shared<LiteralExpression>(value));
    return c;
}

// Compares the exact type without conversion, so a plain map or an invalid variant gives false.
bool isQueuedGeometry(const QVariant& object)
{
    return object.metaType() == QMetaType::fromType<ModifGeomPersistor::QueuedGeometry>();
}
}

ModifGeomPersistor::ModifGeomPersistor(const QString& tableName, InitHandler initHandler, QObject* parent)
    : QueuedPersistor(DATABASE_NAME, std::move(initHandler), parent)
{
    // Read before the fields are added and kept for the store's life, so that the columns, the
    // written rows and the load condition agree even if the option changes later.
    m_hasBox = StorageEnvironment::useGeometryExtent();
    TableStructure structure(tableName, DATABASE_NAME);
    GeometryRow::addFields(structure, m_hasBox);
    setTableStruct(structure);
    // A table made while the option was off gains the box columns, so that
    // the rows written from now on carry their box.
    _needsPersistorStructureCheck = m_hasBox;
    // Filled again from the server's answers.
    setDamagedFilePolicy(DamagedFilePolicy::Rebuild);
}

void ModifGeomPersistor::followLayer(const QString& layerName)
{
    m_layerName = layerName;
    // Before the start: the columns are compared on the table found here.
    useLayerTable();
}

void ModifGeomPersistor::useLayerTable()
{
    TableStructure* structure = tableStruct();
    // Only a null name leaves the constructor's table in place; an empty but non-null name is
    // still followed.
    if (m_layerName.isNull() || !structure)
        return;
    // The listing is kept as a member because onInitDB hands the same one to recordOwner.
    m_tables = LayerTableName::tablesOf(ConnectionPool::getInstance()->getConnection(DATABASE_NAME));
    const QString table = LayerTableName::choose(m_layerName, m_tables);
    if (structure->tableName() == table)
        return;
    // The description is copied, renamed and set back, so the columns stay as the constructor made
    // them.
    TableStructure renamed = *structure;
    renamed.setTableName(table);
    setTableStruct(renamed);
}

// Relies on the listing from the last useLayerTable call, which initDB makes before the base class
// gets here.
void ModifGeomPersistor::onInitDB()
{
    // On the store's own connection, in order with the table's creation.
    if (!m_layerName.isNull())
        LayerTableName::recordOwner(sqlConnection(), m_layerName, m_tables);
    QueuedPersistor::onInitDB();
}

void ModifGeomPersistor::initDB(const QString& dbName, std::function<void()> handler)
{
    // The file of the folder in force decides, also after a switch of work mode.
    useLayerTable();
    QueuedPersistor::initDB(dbName, std::move(handler));
}

GeometryStyle ModifGeomPersistor::storeStyle()
{
    // Stroke width goes before stroke opacity. Both are doubles, so exchanging them would compile
    // and draw with width 1 and opacity 3.
    return GeometryStyle(FILL_COLOR, FILL_OPACITY, STROKE_COLOR, STROKE_WIDTH, STROKE_OPACITY);
}

QString ModifGeomPersistor::getObjectKey(const QVariant& object)
{
    // The key stored at queueing is used rather than one computed again, so it is available even
    // after the geometry is gone.
    if (isQueuedGeometry(object))
        return object.value<QueuedGeometry>().key;
    return QueuedPersistor::getObjectKey(object);
}

QVariantMap ModifGeomPersistor::currentValues(const QueuedGeometry& queued) const
{
    // For example, a geometry queued at A and moved to B before the write is stored at B; if it is
    // destroyed first, the pointer is null and the values of A are stored.
    QVariantMap values = queued.geometry ? GeometryRow::values(*queued.geometry, m_hasBox) : queued.values;
    // The key cache holds the key the geometry was queued under.
    values.insert(GeometryRow::FIELD_ID, queued.key);
    return values;
}

std::optional<QVariantMap> ModifGeomPersistor::getFieldAndValueForInsert(const QVariant& object)
{
    if (!isQueuedGeometry(object))
        return std::nullopt;
    return currentValues(object.value<QueuedGeometry>());
}

std::optional<std::pair<QVariantMap, PredicatePrinter>> ModifGeomPersistor::getFieldAndValueAndPredicateForUpdate(
    const QVariant& object)
{
    if (!isQueuedGeometry(object))
        return std::nullopt;
    const QueuedGeometry queued = object.value<QueuedGeometry>();
    QVariantMap values = currentValues(queued);
    // The id only selects the row, through the predicate below, so the update leaves the key
    // column alone.
    values.remove(GeometryRow::FIELD_ID);
    return std::make_pair(values, PredicatePrinter(compare(GeometryRow::FIELD_ID, Operator::EQUALS_TO, queued.key)));
}

void ModifGeomPersistor::insertFeatures(const QList<Feature*>& features)
{
    insertGeometries(queuedGeometries(features, m_hasBox));
}

// Null features and null geometries are skipped. The box flag must be that of the store that will
// write the rows, since the values taken here may be written unchanged.
QList<ModifGeomPersistor::QueuedGeometry> ModifGeomPersistor::queuedGeometries(const QList<Feature*>& features,
                                                                               bool withBox)
{
    QList<QueuedGeometry> queued;
    for (const Feature* feature : features) {
        if (!feature)
            continue;
        for (Geometry* geometry : feature->geometries())
            if (geometry)
                queued << QueuedGeometry{geometry, GeometryRow::key(*geometry), GeometryRow::values(*geometry, withBox)};
    }
    return queued;
}

void ModifGeomPersistor::insertGeometries(const QList<QueuedGeometry>& geometries)
{
    for (const QueuedGeometry& queued : geometries)
        processObject(QVariant::fromValue(queued));
}

// With west 2 and east 4, a first point at x = 2 or x = 4 passes and one at 4.1 does not. A shape
// that crosses the extent but starts outside it is not found by this test.
std::shared_ptr<IPredicate> ModifGeomPersistor::centerInExtentPredicate(const MapExtent& extent)
{
    auto all = std::make_shared<BooleanPredicate>(Operator::AND);
    all->addPredicate(compare(GeometryRow::FIELD_CENTER_X, Operator::LESS_THAN_OR_EQUAL_TO, extent.east));
    all->addPredicate(compare(GeometryRow::FIELD_CENTER_X, Operator::GREATER_THAN_OR_EQUAL_TO, extent.west));
    all->addPredicate(compare(GeometryRow::FIELD_CENTER_Y, Operator::LESS_THAN_OR_EQUAL_TO, extent.north));
    all->addPredicate(compare(GeometryRow::FIELD_CENTER_Y, Operator::GREATER_THAN_OR_EQUAL_TO, extent.south));
    return all;
}

PredicatePrinter ModifGeomPersistor::loadPredicate(const MapExtent& extent) const
{
    PredicatePrinter predicate(m_hasBox ? std::shared_ptr<IPredicate>(LayerPersistor::getFeatureInExtentPredicate(extent))
                                        : centerInExtentPredicate(extent));
    // One row more than allowed tells "too many" without reading them all.
    predicate.limit = MAX_FEATURES + 1;
    return predicate;
}

void ModifGeomPersistor::loadFeatures(const QString& layerName, const MapExtent& extent, LoadHandler handler)
{
    // The handler is not called in this case, so a caller cannot count on an answer to every load.
    if (!answersReads())
        return;
    // A failed read counts as an empty extent, for the user as for the layer.
    GeometryRow::load(
        *this, {}, loadPredicate(extent), layerName,
        [](const QList<QVariantMap>& rows) {
            // The read stops at 151 rows: 150 are shown, while 151 mean that there are more than
            // allowed, and the user gets a message and no features rather than a partial set.
            if (rows.size() > MAX_FEATURES) {
                VyAlert::infoLight(TOO_MANY_FEATURES_MESSAGE);
                return QList<Feature*>();
            }
            if (rows.isEmpty()) {
                VyAlert::infoLight(NO_FEATURE_MESSAGE);
                return QList<Feature*>();
            }
            return GeometryRow::buildFeatures(rows, [](const QVariantMap&) { return storeStyle(); });
        },
        std::move(handler));
}

void ModifGeomPersistor::removeGeometry(const QString& key)
{
    remove(key);
}

void ModifGeomPersistor::updateCoordinates(const Geometry* geometry)
{
    if (!geometry)
        return;
    const QString key = GeometryRow::key(*geometry);
    // The key is the only thing that selects the row to update, so without one the change is
    // logged and dropped.
    if (key.isEmpty()) {
        DebugLogger::error(QStringLiteral("Géométrie sans objet parent, coordonnées non enregistrées"), this,
                           "updateCoordinates");
        return;
    }
    // This update does not go through the queue: without a connection it is logged and lost, not
    // kept for later.
    if (!sqlConnection()) {
        DebugLogger::error(QStringLiteral("Impossible de déterminer la SQLConnection associée"), this,
                           "updateCoordinates");
        return;
    }
    // A key with no stored row updates nothing; a geometry that was never inserted is not added
    // here.
    doUpdate(GeometryRow::coordinateValues(*geometry, m_hasBox),
             PredicatePrinter(compare(GeometryRow::FIELD_ID, Operator::EQUALS_TO, key)));
}
