/*
 * Stores search results as rows keyed by FIELD_CHAMPGEO and reads them back by map extent as a
 * SearchResults list for a handler. An extent read combines the bounds, the ids already requested
 * and the value filter of the search; distinct values and suggestions are looked up in the whole
 * table instead. The filters, and the resolver that spreads one over a group of searches, are
 * shared by all the stores of the process. A store that follows its search name chooses its table
 * before the base class initialises the file and records the search as its owner during that step.
 */
#include "storage/stores/POIPersistor.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/Point.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/StringUtils.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/BooleanPredicate.h"
#include "storage/sql/ComparePredicate.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LayerTableName.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/LiteralPredicate.h"
#include "storage/sql/Operator.h"
#include "storage/stores/PersistorEvent.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace {
// Filters are keyed by search name and belong to no store, so one set before a store exists
// applies to it, and it stays after the store is gone.
struct Shared {
    QHash<QString, POIValueFilter> filters;
    POIPersistor::DistinctGroupResolver resolver;
};

Shared& shared()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static Shared s;
    return s;
}

// Operator first, field second: both are strings, so a swap would compile. The value may also be a
// string list, as for NOT_IN below.
std::shared_ptr<ComparePredicate> compare(const QString& op, const QString& field, const QVariant& value)
{
    auto c = std::make_shared<ComparePredicate>(op);
    c->setLeft(std::make_shared<FieldExpression>(field));
    c->setRight(std::make_shared<LiteralExpression>(value));
    return c;
}

QString text(const QVariantMap& row, const QString& field)
{
    const QVariant value = row.value(field);
    // A NULL column and a column missing from the row both give a null string.
    return value.isNull() ? QString() : value.toString();
}
}

POIPersistor::POIPersistor(const QString& tableName, const QString& searchName, InitHandler initHandler,
                           QObject* parent)
    : QueuedPersistor(DATABASE_NAME, std::move(initHandler), parent), m_tableName(tableName), m_searchName(searchName)
{
    updateIfExist = true;
    // Results are fetched again online.
    setDamagedFilePolicy(DamagedFilePolicy::Rebuild);
}

QString POIPersistor::formatSearchName(const QString& searchName)
{
    // Searches whose names escape alike are different searches.
    return LayerTableName::distinct(searchName);
}

void POIPersistor::followSearchName()
{
    // Set before the call, since useSearchTable returns early without it. Until then the table
    // name given to the constructor stays in force.
    m_followsSearchName = true;
    useSearchTable(DATABASE_NAME);
}

void POIPersistor::useSearchTable(const QString& dbName)
{
    TableStructure* structure = tableStruct();
    if (!m_followsSearchName || !structure)
        return;
    // The listing is kept because onInitDB passes the same one when it records the owner.
    m_tables = LayerTableName::tablesOf(ConnectionPool::getInstance()->getConnection(dbName));
    const QString table = LayerTableName::choose(m_searchName, m_tables);
    if (structure->tableName() == table)
        return;
    // Only the name changes; the columns are carried over with the copy.
    TableStructure renamed = *structure;
    renamed.setTableName(table);
    setTableStruct(renamed);
}

void POIPersistor::initDB(const QString& dbName, std::function<void()> handler)
{
    // The file of the folder in force decides, also after a switch of work mode.
    useSearchTable(dbName);
    QueuedPersistor::initDB(dbName, std::move(handler));
}

void POIPersistor::onInitDB()
{
    // On the store's own connection, in order with the table's creation.
    if (m_followsSearchName)
        LayerTableName::recordOwner(sqlConnection(), m_searchName, m_tables);
    QueuedPersistor::onInitDB();
}

void POIPersistor::setAdditionnalFilters(const QString& searchName, const POIValueFilter& filter)
{
    Shared& s = shared();
    // If the resolver gives A and B for A, the filter is stored under both and replaces what they
    // had. The resolver's list is taken as it is: a searchName missing from it gets no filter.
    QStringList names = s.resolver ? s.resolver(searchName) : QStringList{searchName};
    // An empty group falls back to the name itself, so the filter is not lost.
    if (names.isEmpty())
        names << searchName;
    for (const QString& name : std::as_const(names))
        s.filters.insert(name, filter);
}

// Gives the live shared table, not a copy: later calls to setAdditionnalFilters or resetShared
// show through the reference.
const QHash<QString, POIValueFilter>& POIPersistor::additionnalFilters()
{
    return shared().filters;
}

// Applies to filters set from now on; those already stored are not spread again.
void POIPersistor::setDistinctGroupResolver(DistinctGroupResolver resolver)
{
    shared().resolver = std::move(resolver);
}

void POIPersistor::resetShared()
{
    shared() = Shared();
}

std::unique_ptr<TableStructure> POIPersistor::createTableStruct()
{
    auto structure = std::make_unique<TableStructure>(m_tableName, _dbName);
    structure->addField(FIELD_CHAMPGEO, TableStructure::FIELD_TEXT, false, true);
    for (const QString& field : {FIELD_NAME, FIELD_VALUE, FIELD_LABELFIELD1, FIELD_LABELFIELD2, FIELD_DISPLAY1,
                                 FIELD_DISPLAY2})
        structure->addField(field, TableStructure::FIELD_TEXT);
    structure->addField(FIELD_CENTERX, TableStructure::FIELD_INTEGER);
    structure->addField(FIELD_CENTERY, TableStructure::FIELD_INTEGER);
    structure->addField(FIELD_INFONAME, TableStructure::FIELD_TEXT);
    return structure;
}

// Cuts towards zero and clamps to the int range, since converting a double outside that range to
// int is undefined in C++. So 12.9 gives 12, -12.9 gives -12 and 1e12 gives 2147483647.
int POIPersistor::storedCoordinate(double value)
{
    // Tested first: comparisons with NaN are false, so it would pass both bounds and reach the
    // conversion.
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (truncated <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(truncated);
}

void POIPersistor::setPOIItems(const QList<SearchResultModelPtr>& results)
{
    for (const SearchResultModelPtr& result : results) {
        if (!result)
            continue;
        // The map is already keyed by column name, which lets the insert use it as it is.
        processObject(QVariantMap{{FIELD_CHAMPGEO, result->champGeo()},
                                  {FIELD_NAME, result->name()},
                                  {FIELD_VALUE, result->value()},
                                  {FIELD_LABELFIELD1, result->labelField1()},
                                  {FIELD_LABELFIELD2, result->labelField2()},
                                  {FIELD_DISPLAY1, result->display1()},
                                  {FIELD_DISPLAY2, result->display2()},
                                  {FIELD_CENTERX, storedCoordinate(result->centerX())},
                                  {FIELD_CENTERY, storedCoordinate(result->centerY())},
                                  {FIELD_INFONAME, result->infoName()}});
    }
}

std::optional<QVariantMap> POIPersistor::getFieldAndValueForInsert(const QVariant& object)
{
    return object.toMap();
}

std::optional<std::pair<QVariantMap, PredicatePrinter>> POIPersistor::getFieldAndValueAndPredicateForUpdate(
    const QVariant& object)
{
    QVariantMap row = object.toMap();
    // Taking the id out of the row does two things: it is no longer among the updated values, and
    // it is at hand for the condition.
    const QVariant id = row.take(FIELD_CHAMPGEO);
    return std::make_pair(row, PredicatePrinter(compare(Operator::EQUALS_TO, FIELD_CHAMPGEO, id)));
}

void POIPersistor::setStartupRequest(const MapExtent& extent, const QStringList& alreadyRequested,
                                     std::function<void(const QString&, const MapExtent&,
                                                        const std::shared_ptr<SearchResults>&)>
                                         handler)
{
    m_extentToLoadStartup = extent;
    m_alreadyRequestedAlphaJ = alreadyRequested;
    QPointer<POIPersistor> self(this);
    onFirstStart([self, handler] {
        // Read from the member when the start comes, so a second call made before then also
        // changes the extent this action uses.
        const MapExtent extent = *self->m_extentToLoadStartup;
        // Copied so that the answer callback needs nothing from the store.
        const QString searchName = self->m_searchName;
        self->getPOIItems(extent, self->m_alreadyRequestedAlphaJ,
                          [searchName, extent, handler](const std::shared_ptr<SearchResults>& results) {
                              if (handler)
                                  handler(searchName, extent, results);
                          });
    });
}

void POIPersistor::onFirstStart(std::function<void()> action)
{
    onNextStart(std::move(action));
}

// With two ids and a filter on values A and B, the condition is: centre within the four bounds,
// AND id NOT IN the two ids, AND (field IN A OR field IN B). The bounds are inclusive.
PredicatePrinter POIPersistor::extentCondition(const MapExtent& extent, const QStringList& alreadyRequested) const
{
    auto where = std::make_shared<BooleanPredicate>(Operator::AND);
    where->addPredicate(compare(Operator::LESS_THAN_OR_EQUAL_TO, FIELD_CENTERX, extent.east));
    where->addPredicate(compare(Operator::GREATER_THAN_OR_EQUAL_TO, FIELD_CENTERX, extent.west));
    where->addPredicate(compare(Operator::LESS_THAN_OR_EQUAL_TO, FIELD_CENTERY, extent.north));
    where->addPredicate(compare(Operator::GREATER_THAN_OR_EQUAL_TO, FIELD_CENTERY, extent.south));
    // A very long list is left out after the read instead of being bound.
    const bool bindIds = alreadyRequested.size() <= MAX_BOUND_IDS;
    // An empty list adds no test, which avoids a NOT IN without values.
    if (bindIds && !alreadyRequested.isEmpty())
        where->addPredicate(compare(Operator::NOT_IN, FIELD_CHAMPGEO, alreadyRequested));
    const auto filter = shared().filters.constFind(m_searchName);
    // A filter without values restricts nothing; otherwise an OR group with no members would be
    // added.
    if (filter != shared().filters.constEnd() && !filter->filterValues.isEmpty()) {
        auto values = std::make_shared<BooleanPredicate>(Operator::OR);
        for (const QString& value : filter->filterValues)
            values->addPredicate(compare(Operator::IN, filter->field, value));
        where->addPredicate(values);
    }
    // The limit is set only when the ids are bound. When they are left out after the read, rows
    // due to be dropped could fill a limited result and hide rows that should be shown.
    PredicatePrinter printer(where);
    // One row more than shown tells that there are too many, without reading them all.
    if (bindIds)
        printer.limit = MAX_POI_RESULTS + 1;
    return printer;
}

void POIPersistor::getPOIItems(const MapExtent& extent, const QStringList& alreadyRequested, ResultsHandler handler)
{
    if (!answersReads())
        return;
    QPointer<POIPersistor> self(this);
    // Must use the same threshold as extentCondition: up to MAX_BOUND_IDS ids the query excludes
    // them and this list is empty, from one more on they are removed in answerItems. Changing one
    // side alone could let requested ids through.
    const QStringList leftOut = alreadyRequested.size() <= MAX_BOUND_IDS ? QStringList() : alreadyRequested;
    doSelect({}, extentCondition(extent, alreadyRequested),
             [self, leftOut, handler](const std::optional<SQLResult>& result) {
                 // If the store is destroyed before the answer, the handler is not called.
                 if (self)
                     self->answerItems(result, leftOut, handler);
             });
}

// A failed read ends as an empty result list, just like a read without rows, so the handler cannot
// tell them apart.
void POIPersistor::answerItems(const std::optional<SQLResult>& result, const QStringList& leftOut,
                               const ResultsHandler& handler)
{
    auto results = std::make_shared<SearchResults>(m_searchName);
    // Points into the rows of result, which stay in place while this method runs, and so avoids
    // copying each map.
    QList<const QVariantMap*> rows;
    if (result) {
        // A set, because this list is either empty or longer than MAX_BOUND_IDS and is checked for
        // each row.
        const QSet<QString> skipped(leftOut.cbegin(), leftOut.cend());
        for (const QVariantMap& row : result->data)
            if (!skipped.contains(text(row, FIELD_CHAMPGEO)))
                rows << &row;
    }
    // Counted after the requested ids are left out, so they do not use up the allowance. Exactly
    // MAX_POI_RESULTS rows are shown; one more empties the list.
    if (rows.size() > MAX_POI_RESULTS) {
        VyAlert::infoLight(TOO_MANY_ITEMS);
        rows.clear();
    }
    for (const QVariantMap* row : std::as_const(rows)) {
        SearchResultModelPtr model = modelFromRow(*row);
        model->setNameRech(m_searchName);
        // Items are added without a refresh, and a single refresh follows once the list is
        // complete.
        results->addSearchResultWithoutRefresh(model);
    }
    results->refreshContent();
    if (handler)
        handler(results);
}

// The search name is not stored in the row, so the caller has to set it on the model. A missing or
// NULL centre is read as 0.
SearchResultModelPtr POIPersistor::modelFromRow(const QVariantMap& row)
{
    auto model = std::make_shared<SearchResultModel>();
    model->setCenterX(row.value(FIELD_CENTERX).toDouble());
    model->setCenterY(row.value(FIELD_CENTERY).toDouble());
    model->setChampGeo(text(row, FIELD_CHAMPGEO));
    model->setLabelField1(text(row, FIELD_LABELFIELD1));
    model->setLabelField2(text(row, FIELD_LABELFIELD2));
    model->setDisplay1(text(row, FIELD_DISPLAY1));
    model->setDisplay2(text(row, FIELD_DISPLAY2));
    model->setName(text(row, FIELD_NAME));
    model->setValue(text(row, FIELD_VALUE));
    model->setInfoName(text(row, FIELD_INFONAME));
    return model;
}

void POIPersistor::getDistinct(const QString& column, DistinctHandler handler, QVariantMap context)
{
    // Inserted after the caller's entries, so it replaces one that has the same name.
    context.insert(QStringLiteral("persistor"), QVariant::fromValue(static_cast<QObject*>(this)));
    // The column becomes part of the select text, so it has to be a column name. The always-true
    // condition covers the whole table, without extent or filter.
    doSelect({QStringLiteral("DISTINCT ") + column}, PredicatePrinter(std::make_shared<LiteralPredicate>("1=1")),
             [handler, context](const std::optional<SQLResult>& result) {
                 if (handler)
                     handler(result, context);
             });
}

void POIPersistor::getSuggestions(const QString& text, RowsHandler handler)
{
    // Matches the text anywhere in either display field; an empty text gives "%%", which matches
    // any value that is not NULL. The parameter hides the text() helper in this method.
    const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
    auto either = std::make_shared<BooleanPredicate>(Operator::OR);
    either->addPredicate(compare(Operator::LIKE, FIELD_DISPLAY1, pattern));
    either->addPredicate(compare(Operator::LIKE, FIELD_DISPLAY2, pattern));
    doSelect({}, PredicatePrinter(either), [handler](const std::optional<SQLResult>& result) {
        if (handler)
            handler(result);
    });
}

void POIPersistor::deleteById(const QString& id, DoneHandler handler)
{
    QPointer<POIPersistor> self(this);
    doDelete(PredicatePrinter(compare(Operator::EQUALS_TO, FIELD_CHAMPGEO, id)), [self, id, handler](bool ok) {
        // Listeners are notified whether or not the delete worked, but the key is forgotten only
        // on success, so a row still in the table keeps its key.
        if (self) {
            self->dispatchOnUpdate();
            if (ok)
                self->removeKeyInDB(id);
        }
        // Called after a failure too, and even if the store is gone: it signals the end, not
        // success.
        if (handler)
            handler();
    });
}

void POIPersistor::removePOI(const QString& id)
{
    remove(id);
}

void POIPersistor::updatePOIPosition(const QString& id, double x, double y)
{
    // Without an id there is no row to select, so nothing is written.
    if (id.isEmpty())
        return;
    doUpdate(QVariantMap{{FIELD_CENTERX, x}, {FIELD_CENTERY, y}},
             PredicatePrinter(compare(Operator::EQUALS_TO, FIELD_CHAMPGEO, id)));
}

void POIPersistor::updatePOIPosition(const Geometry& geometry)
{
    const Feature* feature = geometry.parentFeature();
    const PointList points = geometry.pointsSys();
    // Needs a parent feature for the id and a first point for the position; otherwise the stored
    // row stays as it is.
    if (!feature || points.isEmpty() || !points.first())
        return;
    // The numeric id is written as decimal text to match the text column: feature 42 moves the row
    // whose FIELD_CHAMPGEO is "42". The other points are ignored.
    updatePOIPosition(QString::number(feature->id()), points.first()->x, points.first()->y);
}

// Does nothing: the stored rows and the shared filters stay. Clearing the filters and the resolver
// is done by resetShared.
void POIPersistor::reset() {}
