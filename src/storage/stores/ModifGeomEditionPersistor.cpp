/*
 * Stores pending edits as rows and turns rows back into edits. Opening first brings the table's
 * columns up to date, then lets the base class finish its initialisation. New edits pass through
 * the base class's queues, which call back here for the key, the column values and the update
 * condition. Deletions and sending progress bypass the batch, so their handlers learn the outcome
 * of that one statement. Reads share one select that converts each row, and answers arrive through
 * handlers, some of which must check that the store still exists.
 */
#include "storage/stores/ModifGeomEditionPersistor.h"

#include "protocol/log/DebugLogger.h"
#include "storage/sql/ComparePredicate.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"
#include "storage/sql/PersistorManager.h"
#include "storage/stores/StorageEnvironment.h"

#include <QPointer>
#include <QTimer>

namespace {
// Null both for a variant of another type and for one holding a null pointer, so callers need a
// single test.
ModifGeomEditionPtr editionOf(const QVariant& object)
{
    if (object.metaType() == QMetaType::fromType<ModifGeomEditionPtr>())
        return object.value<ModifGeomEditionPtr>();
    return nullptr;
}
}

ModifGeomEditionPersistor::ModifGeomEditionPersistor(InitHandler initHandler, QObject* parent)
    : QueuedPersistor(DATABASE_NAME, std::move(initHandler), parent)
{
    setHoldsUserData(true);
    setDamagedFilePolicy(DamagedFilePolicy::MoveAside, DAMAGED_FILE_DESCRIPTION);
    setChecksIntegrityAtOpening(true);
}

void ModifGeomEditionPersistor::onInitDB()
{
    // Files made before the sending state was kept lack its columns; they
    // are added once the file is known sound, so a damaged one is moved aside unchanged.
    QPointer<ModifGeomEditionPersistor> self(this);
    // The base initialisation runs only from the callback, so no key is loaded before the columns
    // are compared. The qualified call matters: a plain onInitDB() would come back to this
    // override and start the comparison again without end.
    PersistorManager::asyncCompareClassWithDB(tableStruct(), [self] {
        if (self)
            self->QueuedPersistor::onInitDB();
    });
}

ModifGeomEditionPersistor::~ModifGeomEditionPersistor() = default;

// This structure is also what onInitDB compares the file with. A new column must be entered here,
// in rowValues and in editionFromRow; nothing else ties the three together.
std::unique_ptr<TableStructure> ModifGeomEditionPersistor::createTableStruct()
{
    auto s = std::make_unique<TableStructure>(TABLE_NAME, DATABASE_NAME);
    s->setAutoIncrementId(true);
    s->addField(FIELD_ID, TableStructure::FIELD_INTEGER, false, true);
    s->addField(FIELD_LAYERNAME, TableStructure::FIELD_TEXT);
    s->addField(FIELD_DATE, TableStructure::FIELD_DATE);
    s->addField(FIELD_ADDED, TableStructure::FIELD_TEXT);
    s->addField(FIELD_EDITED, TableStructure::FIELD_TEXT);
    s->addField(FIELD_DELETED, TableStructure::FIELD_TEXT);
    s->addField(FIELD_BOUNDS, TableStructure::FIELD_TEXT);
    s->addField(FIELD_INFONAME, TableStructure::FIELD_TEXT);
    s->addField(FIELD_UPDATE_FIELDS, TableStructure::FIELD_TEXT);
    s->addField(FIELD_ALPHAJ, TableStructure::FIELD_TEXT);
    s->addField(FIELD_ADDITIONHASH, TableStructure::FIELD_TEXT);
    s->addField(FIELD_MODIFICATION_ID, TableStructure::FIELD_INTEGER);
    s->addField(FIELD_SYNC_STATE, TableStructure::FIELD_INTEGER);
    return s;
}

// The key is the row number as text, 7 giving "7", the same form deleteMGE uses to drop it. An
// edit still at -1 gets an empty key, which addMGE takes as new.
QString ModifGeomEditionPersistor::getObjectKey(const QVariant& object)
{
    if (const ModifGeomEditionPtr edition = editionOf(object)) {
        // An edit without a row is never taken for another one.
        if (edition->id() <= ModifGeomEdition::NO_ID)
            return {};
        return QString::number(edition->id());
    }
    return QueuedPersistor::getObjectKey(object);
}

// The row number is left out: an insert lets the table number the row, and an update names it in
// its condition.
QVariantMap ModifGeomEditionPersistor::rowValues(const ModifGeomEdition& edition)
{
    return {
        {FIELD_LAYERNAME, textColumn(edition.layerName())},
        {FIELD_DATE, ModifGeomEdition::dateToColumn(edition.date())},
        {FIELD_ADDED, textColumn(edition.added())},
        {FIELD_EDITED, textColumn(edition.edited())},
        {FIELD_DELETED, textColumn(edition.deleted())},
        {FIELD_BOUNDS, textColumn(edition.bounds())},
        {FIELD_INFONAME, textColumn(edition.infoName())},
        {FIELD_UPDATE_FIELDS, textColumn(edition.updateFields())},
        {FIELD_ALPHAJ, textColumn(edition.alphaJ())},
        {FIELD_ADDITIONHASH, textColumn(edition.additionHash())},
        {FIELD_MODIFICATION_ID, modificationColumn(edition.modificationId())},
        {FIELD_SYNC_STATE, edition.syncState()},
    };
}

// The -1 stays out of the file; editionFromRow turns the null back into it.
QVariant ModifGeomEditionPersistor::modificationColumn(int modificationId)
{
    return modificationId == ModifGeomEdition::NO_ID ? QVariant(QMetaType::fromType<int>()) : QVariant(modificationId);
}

std::optional<QVariantMap> ModifGeomEditionPersistor::getFieldAndValueForInsert(const QVariant& object)
{
    const ModifGeomEditionPtr edition = editionOf(object);
    if (!edition)
        return std::nullopt;
    return rowValues(*edition);
}

std::optional<std::pair<QVariantMap, PredicatePrinter>> ModifGeomEditionPersistor::getFieldAndValueAndPredicateForUpdate(
    const QVariant& object)
{
    const ModifGeomEditionPtr edition = editionOf(object);
    if (!edition)
        return std::nullopt;
    // Every column but the number is rewritten, so the edit given must be complete: a text left
    // null here erases the stored one, and its sync state replaces the recorded one.
    // updateMGESyncState is the narrow alternative.
    return std::make_pair(rowValues(*edition), equalsPredicate(FIELD_ID, edition->id()));
}

// Builds the condition "field = value", such as id = 7, shared by the reads, updates and deletions
// here.
PredicatePrinter ModifGeomEditionPersistor::equalsPredicate(const QString& field, const QVariant& value)
{
    auto compare = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
    compare->setLeft(std::make_shared<FieldExpression>(field));
    compare->setRight(std::make_shared<LiteralExpression>(value));
    return PredicatePrinter(compare);
}

// The edit is new and has no listener yet, so filling it through the setters sends no events.
ModifGeomEditionPtr ModifGeomEditionPersistor::editionFromRow(const QVariantMap& row)
{
    auto edition = std::make_shared<ModifGeomEdition>();
    bool ok = false;
    const int id = row.value(FIELD_ID).toInt(&ok);
    // A missing or unreadable number leaves the edit at NO_ID, hence without a key.
    if (ok)
        edition->setId(id);
    edition->setLayerName(columnText(row.value(FIELD_LAYERNAME)));
    edition->setDate(ModifGeomEdition::dateFromColumn(row.value(FIELD_DATE)));
    edition->setAdded(columnText(row.value(FIELD_ADDED)));
    edition->setEdited(columnText(row.value(FIELD_EDITED)));
    edition->setDeleted(columnText(row.value(FIELD_DELETED)));
    edition->setBounds(columnText(row.value(FIELD_BOUNDS)));
    edition->setInfoName(columnText(row.value(FIELD_INFONAME)));
    edition->setUpdateFields(columnText(row.value(FIELD_UPDATE_FIELDS)));
    edition->setAlphaJ(columnText(row.value(FIELD_ALPHAJ)));
    edition->setAdditionHash(columnText(row.value(FIELD_ADDITIONHASH)));
    const int modificationId = row.value(FIELD_MODIFICATION_ID).toInt(&ok);
    // A null integer column can convert to 0 with ok set. Without the null test, an edit that has
    // no modification number would seem to have number 0.
    if (ok && !row.value(FIELD_MODIFICATION_ID).isNull())
        edition->setModificationId(modificationId);
    // Rows of files made before read as not sent.
    edition->setSyncState(row.value(FIELD_SYNC_STATE).toInt());
    return edition;
}

// Sorts each edit into one of three queues: startup while the keys are still loading, update when
// its row number is known, insert otherwise. Null entries are skipped.
void ModifGeomEditionPersistor::addMGE(const QList<ModifGeomEditionPtr>& editions)
{
    for (const ModifGeomEditionPtr& edition : editions) {
        if (!edition)
            continue;
        const QVariant object = QVariant::fromValue(edition);
        // Routed only against a complete key cache.
        if (!keysLoaded()) {
            addToQueueInsertStartup(object);
            continue;
        }
        const QString key = getObjectKey(object);
        // An edit whose number is not in the key cache, for instance because its row was deleted
        // meanwhile, falls through to the insert.
        if (!key.isEmpty() && hasKey(key)) {
            // With updating switched off, a known edit is only logged and its new content is not
            // stored.
            if (updateIfExist)
                addToQueueUpdate(object);
            else
                DebugLogger::warn(QStringLiteral("Modification ") + key
                                      + QStringLiteral(" déjà enregistrée, mise à jour désactivée : non réécrite"),
                                  this, "addMGE");
            continue;
        }
        addToQueueInsert(object);
    }
    // Kept in memory only while the file cannot be used: the user hears of each new edit.
    if (isUnavailable() && !editions.isEmpty())
        StorageEnvironment::alert(DATABASE_UNAVAILABLE_MESSAGE.arg(fileDescription()));
    flush();
}

// A failed read and a read without rows both give an empty list, so handlers cannot tell them
// apart.
void ModifGeomEditionPersistor::selectEditions(PredicatePrinter predicate, EditionsHandler handler)
{
    doSelect({}, std::move(predicate), [handler](const std::optional<SQLResult>& result) {
        QList<ModifGeomEditionPtr> editions;
        if (result)
            for (const QVariantMap& row : result->data)
                editions << editionFromRow(row);
        if (handler)
            handler(editions);
    });
}

void ModifGeomEditionPersistor::loadMGEs(EditionsHandler handler)
{
    selectEditions(PredicatePrinter(), std::move(handler));
}

void ModifGeomEditionPersistor::loadMGEByHash(const QString& additionHash, EditionHandler handler)
{
    // Several rows may carry the same hash; the first one returned is taken, and the rest are
    // ignored.
    selectEditions(equalsPredicate(FIELD_ADDITIONHASH, textColumn(additionHash)),
                   [handler](const QList<ModifGeomEditionPtr>& editions) {
                       if (handler)
                           handler(editions.isEmpty() ? nullptr : editions.first());
                   });
}

void ModifGeomEditionPersistor::loadMGEByInfonameAndIds(const QString& infoName, const QStringList& ids,
                                                        EditionsHandler handler)
{
    Q_UNUSED(ids);
    if (infoName.isEmpty())
        return;
    selectEditions(equalsPredicate(FIELD_INFONAME, infoName), std::move(handler));
}

void ModifGeomEditionPersistor::removeMGE(int id, std::function<void()> handler)
{
    // Drops the outcome, so this handler cannot know whether the row is gone. Callers that depend
    // on it use deleteMGE.
    deleteMGE(id, [handler](bool) {
        if (handler)
            handler();
    });
}

void ModifGeomEditionPersistor::deleteMGE(int id, WriteHandler handler)
{
    QPointer<ModifGeomEditionPersistor> self(this);
    deleteOutsideBatch(equalsPredicate(FIELD_ID, id), [self, id, handler](bool ok) {
        // If the store is destroyed before the answer, neither the event nor the handler follows.
        if (!self)
            return;
        self->dispatchOnUpdate();
        // After a failure the row is still there, so its key must stay: addMGE would otherwise
        // insert the same edit a second time.
        if (ok)
            self->removeKeyInDB(QString::number(id));
        if (handler)
            handler(ok);
    });
}

// Touches three columns and leaves the edit's content alone. For example, once the first request
// is accepted with number 42, the row gets state 1 and 42, and an edit reloaded after a restart
// shows that this request is done. A handler that gets false must assume the row still holds the
// earlier state.
void ModifGeomEditionPersistor::updateMGESyncState(const ModifGeomEdition& edition, WriteHandler handler)
{
    const QVariantMap fields{
        {FIELD_SYNC_STATE, edition.syncState()},
        {FIELD_MODIFICATION_ID, modificationColumn(edition.modificationId())},
        {FIELD_ALPHAJ, textColumn(edition.alphaJ())},
    };
    updateOutsideBatch(fields, equalsPredicate(FIELD_ID, edition.id()), [handler](bool ok) {
        if (handler)
            handler(ok);
    });
}

void ModifGeomEditionPersistor::removeMGEByHash(const QString& additionHash)
{
    QPointer<ModifGeomEditionPersistor> self(this);
    // The outcome is not looked at, so "onUpdate" also follows a failed deletion: it tells
    // listeners to read again, not that rows went.
    deleteOutsideBatch(equalsPredicate(FIELD_ADDITIONHASH, textColumn(additionHash)), [self](bool) {
        if (self)
            self->dispatchOnUpdate();
    });
}
