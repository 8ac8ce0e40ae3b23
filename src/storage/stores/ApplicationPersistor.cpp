/*
 * Stores applications, each an id, a URL and a name, through the write queues of the base class.
 * Adding or updating one builds a row, tags it with a serial and gives it to processObject; the
 * overrides that supply insert and update values take the tag off, as the table has no such
 * column. After a commit, onCommit runs the handlers whose serials have left the queues.
 * getApplications refills m_lastRead, the list putApplication searches for a known URL.
 */
#include "storage/stores/ApplicationPersistor.h"

#include "storage/sql/ComparePredicate.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"

#include <algorithm>

namespace {
// Tags a queued row with its write, so that the write's handler follows it.
const QString SERIAL = QStringLiteral("_serial");

std::shared_ptr<ComparePredicate> idEquals(int id)
{
    auto compare = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
    compare->setLeft(std::make_shared<FieldExpression>(ApplicationPersistor::FIELD_ID));
    compare->setRight(std::make_shared<LiteralExpression>(id));
    return compare;
}

QVariantMap rowOf(const ApplicationModel& model)
{
    return {{ApplicationPersistor::FIELD_ID, model.id()},
            {ApplicationPersistor::FIELD_URL, model.url()},
            {ApplicationPersistor::FIELD_NAME, model.name()}};
}
}

ApplicationPersistor::ApplicationPersistor(const QString& dbName, InitHandler initHandler, QObject* parent)
    : QueuedPersistor(dbName.isNull() ? DATABASE_NAME : dbName, std::move(initHandler), parent)
{
    // The user's own list: failed writes are kept, a damaged file is kept aside.
    setHoldsUserData(true);
    setDamagedFilePolicy(DamagedFilePolicy::MoveAside);
}

std::unique_ptr<TableStructure> ApplicationPersistor::createTableStruct()
{
    auto structure = std::make_unique<TableStructure>(TABLE_NAME, _dbName);
    structure->addField(FIELD_ID, TableStructure::FIELD_INTEGER, false, true);
    structure->addField(FIELD_URL, TableStructure::FIELD_CHAR);
    structure->addField(FIELD_NAME, TableStructure::FIELD_CHAR);
    return structure;
}

void ApplicationPersistor::getApplications(ApplicationsHandler handler)
{
    // The answer may come after this object is destroyed; in that case the handler is not called
    // either.
    QPointer<ApplicationPersistor> self(this);
    doSelect({}, PredicatePrinter(), [self, handler](const std::optional<SQLResult>& result) {
        if (!self)
            return;
        // Emptied even when the read failed, so that putApplication then finds no URL listed.
        self->m_lastRead.clear();
        if (result)
            for (const QVariantMap& row : result->data) {
                ApplicationModel model;
                model.setId(row.value(FIELD_ID).toInt());
                model.setUrl(row.value(FIELD_URL).toString());
                model.setName(row.value(FIELD_NAME).toString());
                self->m_lastRead << model;
            }
        if (!handler)
            return;
        // The handler cannot tell an empty table from a failed read: both reach it as nullopt.
        if (self->m_lastRead.isEmpty())
            handler(std::nullopt);
        else
            handler(self->m_lastRead);
    });
}

int ApplicationPersistor::nextId() const
{
    // Writes still queued count too: two new applications in a row get two ids.
    int highest = 0;
    auto consider = [&highest](const QString& key) {
        // A key that is not a number leaves ok false and has no say in the result.
        bool ok = false;
        const int id = key.toInt(&ok);
        if (ok)
            highest = std::max(highest, id);
    };
    for (const QString& key : keysInDB())
        consider(key);
    for (const QList<QVariant>* queue :
         {&queuedInserts(), &batchInserts(), &startupObjects(), &queuedUpdates()})
        for (const QVariant& object : *queue)
            consider(keyText(object.toMap().value(FIELD_ID)));
    // With keys 1 and 5 in the database and 6 in a queue this gives 7. Gaps are not filled, and
    // with nothing stored or queued the first id is 1.
    return highest + 1;
}

void ApplicationPersistor::putApplication(ApplicationModel& model, DoneHandler handler)
{
    const bool listed = std::any_of(m_lastRead.cbegin(), m_lastRead.cend(),
                                    [&model](const ApplicationModel& known) { return known.url() == model.url(); });
    if (listed) {
        if (handler)
            handler();
        return;
    }
    // The number goes into the caller's own model, which can then be passed to updateApplication
    // or its id to deleteApplication. A model that already has an id keeps it.
    if (model.isNew())
        model.setId(nextId());
    write(model, std::move(handler));
}

void ApplicationPersistor::updateApplication(const ApplicationModel& model, DoneHandler handler)
{
    if (model.isNew())
        return;
    write(model, std::move(handler));
}

void ApplicationPersistor::write(const ApplicationModel& model, DoneHandler handler)
{
    QVariantMap row = rowOf(model);
    const quint64 serial = ++m_serial;
    row.insert(SERIAL, serial);
    // Registered before the row enters the queues, so that a commit set off by the calls below
    // already finds the handler.
    if (handler)
        m_pendingHandlers.append({serial, std::move(handler)});
    processObject(row);
    checkQueues(true);
}

// A row without a tag reads as 0 here and matches no write, because serials start at 1.
bool ApplicationPersistor::isWaiting(quint64 serial) const
{
    for (const QList<QVariant>* queue : {&queuedInserts(), &batchInserts(), &startupObjects(),
                                         &queuedUpdates(), &batchUpdates()})
        for (const QVariant& object : *queue)
            if (object.toMap().value(SERIAL).toULongLong() == serial)
                return true;
    return false;
}

void ApplicationPersistor::deleteApplication(int id, DoneHandler handler)
{
    QPointer<ApplicationPersistor> self(this);
    doDelete(PredicatePrinter(idEquals(id)), [self, id, handler](bool ok) {
        // The key is given up only when the row is really gone, since nextId counts from these
        // keys. The handler below needs nothing from the store and runs even if it no longer
        // exists.
        if (self && ok)
            self->removeKeyInDB(QString::number(id));
        if (handler)
            handler();
    });
}

std::optional<QVariantMap> ApplicationPersistor::getFieldAndValueForInsert(const QVariant& object)
{
    QVariantMap row = object.toMap();
    row.remove(SERIAL);
    return row;
}

std::optional<std::pair<QVariantMap, PredicatePrinter>> ApplicationPersistor::getFieldAndValueAndPredicateForUpdate(
    const QVariant& object)
{
    QVariantMap row = object.toMap();
    row.remove(SERIAL);
    // The id also stays among the values, so the update sets it to the number the predicate has
    // just matched.
    return std::make_pair(row, PredicatePrinter(idEquals(row.value(FIELD_ID).toInt())));
}

void ApplicationPersistor::onCommit()
{
    QueuedPersistor::onCommit();
    // The writes of the batch just committed have left the queues; a write
    // rolled back is queued again and keeps its handler.
    QList<DoneHandler> due;
    // Handlers are first moved out and run after the loop, because one that writes again appends
    // to m_pendingHandlers and would invalidate the iterator. With serials 4, 5 and 6 pending and
    // 5 still queued, 4 and 6 run in that order and 5 stays.
    for (auto it = m_pendingHandlers.begin(); it != m_pendingHandlers.end();) {
        if (isWaiting(it->first)) {
            ++it;
            continue;
        }
        due << std::move(it->second);
        it = m_pendingHandlers.erase(it);
    }
    for (const DoneHandler& handler : due)
        handler();
}

void ApplicationPersistor::reset() {}
