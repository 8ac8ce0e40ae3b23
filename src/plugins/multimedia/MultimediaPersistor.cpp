/*
 * Keeps media rows in a table and lets reads, state updates and deletions run around the queued
 * inserts. addMPE queues an entity and flushes; loadMPEs first waits for the store, then for the
 * pending inserts, and only then selects. setSent and removeMPE address one row by the number the
 * database gave it, outside the insert batch. The user-data flag set at construction decides
 * whether the sent column exists, and both the table structure and the inserted values follow it.
 */
#include "plugins/multimedia/MultimediaPersistor.h"

#include "protocol/log/DebugLogger.h"
#include "storage/sql/ComparePredicate.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/sql/Operator.h"
#include "storage/stores/StorageEnvironment.h"

#include <QPointer>
#include <QTimer>

// Any store made through this constructor holds user data, also under another name; a subclass
// opts out through the protected one.
MultimediaPersistor::MultimediaPersistor(const QString& dbName, InitHandler initHandler, QObject* parent)
    : MultimediaPersistor(dbName.isEmpty() ? DATABASE_NAME : dbName, true, std::move(initHandler), parent)
{
}

MultimediaPersistor::MultimediaPersistor(const QString& dbName, bool holdsUserData, InitHandler initHandler,
                                         QObject* parent)
    : QueuedPersistor(dbName, std::move(initHandler), parent)
{
    if (holdsUserData) {
        // createTableStruct and getFieldAndValueForInsert both read this flag, so the column and
        // its value are present or absent together.
        setHoldsUserData(true);
        setDamagedFilePolicy(DamagedFilePolicy::MoveAside, DAMAGED_FILE_DESCRIPTION);
        setChecksIntegrityAtOpening(true);
        // Files written before the sending state was kept get its column.
        _needsPersistorStructureCheck = true;
    }
}

MultimediaPersistor::~MultimediaPersistor() = default;

std::unique_ptr<TableStructure> MultimediaPersistor::createTableStruct()
{
    auto s = std::make_unique<TableStructure>(TABLE_NAME, dbName());
    s->setAutoIncrementId(true);
    s->addField(FIELD_KEY, TableStructure::FIELD_INTEGER, false, true);
    s->addField(FIELD_DATE, TableStructure::FIELD_DATE);
    s->addField(FIELD_HASH, TableStructure::FIELD_TEXT);
    s->addField(FIELD_MULTIMEDIA_KEY, TableStructure::FIELD_TEXT);
    s->addField(FIELD_BYTES, TableStructure::FIELD_BLOB);
    s->addField(FIELD_WIDTH, TableStructure::FIELD_INTEGER);
    s->addField(FIELD_HEIGHT, TableStructure::FIELD_INTEGER);
    if (holdsUserData())
        s->addField(FIELD_SENT, TableStructure::FIELD_TEXT);
    return s;
}

// An empty key marks the entity as new, so two identical photos are not taken for the same row.
// Other objects keep the key rule of the base class.
QString MultimediaPersistor::getObjectKey(const QVariant& object)
{
    // An entity never has a key of its own before its row: each one is new.
    if (object.metaType() == QMetaType::fromType<MultimediaPersitorEntity>())
        return {};
    return QueuedPersistor::getObjectKey(object);
}

std::optional<QVariantMap> MultimediaPersistor::getFieldAndValueForInsert(const QVariant& object)
{
    if (object.metaType() != QMetaType::fromType<MultimediaPersitorEntity>())
        return std::nullopt;
    const auto entity = object.value<MultimediaPersitorEntity>();
    // The key column is left out on purpose: the database numbers the row. Null bytes are written
    // as a null value, which entityFromRow turns back into a null array, distinct from an empty
    // one.
    QVariantMap fields{
        {FIELD_MULTIMEDIA_KEY, textColumn(entity.mkey)},
        {FIELD_HASH, textColumn(entity.hash)},
        {FIELD_DATE, ModifGeomEdition::dateToColumn(entity.date)},
        {FIELD_BYTES, entity.bytes.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(entity.bytes)},
        {FIELD_WIDTH, entity.w},
        {FIELD_HEIGHT, entity.h},
    };
    if (holdsUserData())
        fields.insert(FIELD_SENT, textColumn(entity.sent));
    return fields;
}

// A column missing from the row reads as an invalid value. Without the key column the entity
// therefore gets key 0, not NO_KEY, so select that column when the row is to be updated or removed
// later.
MultimediaPersitorEntity MultimediaPersistor::entityFromRow(const QVariantMap& row)
{
    MultimediaPersitorEntity entity;
    entity.key = row.value(FIELD_KEY).toInt();
    entity.hash = columnText(row.value(FIELD_HASH));
    entity.mkey = columnText(row.value(FIELD_MULTIMEDIA_KEY));
    const QVariant bytes = row.value(FIELD_BYTES);
    entity.bytes = bytes.isValid() && !bytes.isNull() ? bytes.toByteArray() : QByteArray();
    entity.date = ModifGeomEdition::dateFromColumn(row.value(FIELD_DATE));
    entity.w = row.value(FIELD_WIDTH).toInt();
    entity.h = row.value(FIELD_HEIGHT).toInt();
    entity.sent = columnText(row.value(FIELD_SENT));
    return entity;
}

void MultimediaPersistor::addMPE(const MultimediaPersitorEntity& entity)
{
    const QVariant object = QVariant::fromValue(entity);
    // Until the known keys are loaded, the entity waits in the startup queue; writesPending counts
    // both queues, so a read waits for either.
    if (!keysLoaded())
        addToQueueInsertStartup(object);
    else
        addToQueueInsert(object);
    // The entity is already queued here, so the alert tells the user about the store without
    // dropping the photo.
    if (isUnavailable() && holdsUserData())
        StorageEnvironment::alert(DATABASE_UNAVAILABLE_MESSAGE.arg(fileDescription()));
    flush();
}

// The handler gets an empty list both when there are no rows and when the select fails, so it
// cannot tell the two apart. If this object goes away during the waits, the handler is not called.
void MultimediaPersistor::loadMPEs(EntitiesHandler handler, const QStringList& fields, PredicatePrinter predicate)
{
    QPointer<MultimediaPersistor> self(this);
    auto read = [self, handler, fields, predicate] {
        if (!self)
            return;
        self->doSelect(fields, predicate, [handler](const std::optional<SQLResult>& result) {
            QList<MultimediaPersitorEntity> entities;
            if (result)
                for (const QVariantMap& row : result->data)
                    entities << entityFromRow(row);
            if (handler)
                handler(entities);
        });
    };
    whenReadable([self, read] {
        if (self)
            self->readAfterWrites(read, 0);
    });
}

bool MultimediaPersistor::writesPending() const
{
    return startupCount() > 0 || queuedInsertCount() > 0 || batchRunning();
}

// Reads at once when nothing is pending or the store is unavailable, otherwise looks again later.
// waitedMs adds up the planned intervals, not measured time: with 20 and 3000, the calls at 0, 20
// up to 2980 each set a timer, 150 in all, and the call at 3000 reads even if writes remain. Such
// a read can miss the newest photos.
void MultimediaPersistor::readAfterWrites(std::function<void()> read, int waitedMs)
{
    if (isUnavailable() || !writesPending() || waitedMs >= READ_AFTER_WRITE_LIMIT) {
        read();
        return;
    }
    QPointer<MultimediaPersistor> self(this);
    QTimer::singleShot(READ_AFTER_WRITE_INTERVAL, this, [self, read, waitedMs] {
        if (self)
            self->readAfterWrites(read, waitedMs + READ_AFTER_WRITE_INTERVAL);
    });
}

void MultimediaPersistor::setSent(int key, const QString& sent, std::function<void(bool ok)> done)
{
    auto compare = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
    compare->setLeft(std::make_shared<FieldExpression>(FIELD_KEY));
    compare->setRight(std::make_shared<LiteralExpression>(key));
    // The callback uses no member, so it needs no guard on this object.
    updateOutsideBatch({{FIELD_SENT, textColumn(sent)}}, PredicatePrinter(compare), [key, done](bool ok) {
        if (!ok)
            DebugLogger::warn(QStringLiteral("État d'envoi du média en attente ") + QString::number(key)
                                  + QStringLiteral(" non enregistré"),
                              {}, "setSent");
        if (done)
            done(ok);
    });
}

void MultimediaPersistor::removeMPE(int key, std::function<void()> handler)
{
    auto compare = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
    compare->setLeft(std::make_shared<FieldExpression>(FIELD_KEY));
    compare->setRight(std::make_shared<LiteralExpression>(key));
    QPointer<MultimediaPersistor> self(this);
    // The key is forgotten only once the row is really deleted; after a failure the row is still
    // there and its key stays known. The handler runs in both cases and is not told which, so a
    // caller that must know has to load the rows again.
    deleteOutsideBatch(PredicatePrinter(compare), [self, key, handler](bool ok) {
        if (self && ok)
            self->removeKeyInDB(QString::number(key));
        if (!ok)
            DebugLogger::warn(QStringLiteral("Suppression du média en attente ") + QString::number(key)
                                  + QStringLiteral(" impossible"),
                              {}, "removeMPE");
        if (handler)
            handler();
    });
}
