#pragma once

#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/QueuedPersistor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The queue of edits made offline and waiting to be sent: one row per pending
// edit in table "editions" of "app_modifgeom_edition", which always lies in
// the "db" folder. The user cannot recreate these edits: a failed write batch
// stays queued and is reported ("persistorWriteFailed"), a row goes only
// through removeMGE or removeMGEByHash, and a damaged file (checked at every
// opening) is moved aside, never deleted, reported, and replaced by an empty one.
// A file that cannot be used at all is reported too, and again with each edit
// then given, which stays in memory only.
class ModifGeomEditionPersistor : public QueuedPersistor {
    Q_OBJECT
public:
    static inline const QString DATABASE_NAME = ConnectionPool::MODIFGEOM_EDITION_DB;
    static inline const QString TABLE_NAME = QStringLiteral("editions");

    static inline const QString FIELD_ID = ModifGeomEdition::ID;
    static inline const QString FIELD_LAYERNAME = ModifGeomEdition::LAYER_NAME;
    static inline const QString FIELD_DATE = ModifGeomEdition::DATE;
    static inline const QString FIELD_ADDED = ModifGeomEdition::ADDED;
    static inline const QString FIELD_EDITED = ModifGeomEdition::EDITED;
    static inline const QString FIELD_DELETED = ModifGeomEdition::DELETED;
    static inline const QString FIELD_BOUNDS = ModifGeomEdition::BOUNDS;
    static inline const QString FIELD_INFONAME = ModifGeomEdition::INFO_NAME;
    static inline const QString FIELD_UPDATE_FIELDS = ModifGeomEdition::UPDATE_FIELDS;
    static inline const QString FIELD_ALPHAJ = ModifGeomEdition::ALPHA_J;
    static inline const QString FIELD_ADDITIONHASH = ModifGeomEdition::ADDITION_HASH;
    // Added later: files made before get them when opened.
    static inline const QString FIELD_MODIFICATION_ID = ModifGeomEdition::MODIFICATION_ID;
    static inline const QString FIELD_SYNC_STATE = ModifGeomEdition::SYNC_STATE;

    // What the file holds, as the user is told when it was found damaged.
    static inline const QString DAMAGED_FILE_DESCRIPTION = QStringLiteral("des modifications en attente");

    // `initHandler` runs at the end of every initialisation, once the keys are loaded.
    explicit ModifGeomEditionPersistor(InitHandler initHandler = {}, QObject* parent = nullptr);
    ~ModifGeomEditionPersistor() override;

    using EditionsHandler = std::function<void(const QList<ModifGeomEditionPtr>& editions)>;
    using EditionHandler = std::function<void(const ModifGeomEditionPtr& edition)>;

    // Stores each edit in list order, then writes at once.
    void addMGE(const QList<ModifGeomEditionPtr>& editions);
    // Every pending edit in table order; an empty list when none or on failure.
    void loadMGEs(EditionsHandler handler);
    // The first edit carrying that addition hash, or null.
    void loadMGEByHash(const QString& additionHash, EditionHandler handler);
    // Every edit of that sheet name; the ids take part in no condition. Without
    // a name nothing is read and the handler is not called.
    void loadMGEByInfonameAndIds(const QString& infoName, const QStringList& ids, EditionsHandler handler);
    // Deletes the row of that number; then "onUpdate", then the handler (also after a failure).
    void removeMGE(int id, std::function<void()> handler = {});
    // The same; the handler learns whether the row went.
    void deleteMGE(int id, WriteHandler handler);
    // Writes how far the sending of the edit went (its state, modification
    // number and object id) to its row; the handler learns whether it was written.
    void updateMGESyncState(const ModifGeomEdition& edition, WriteHandler handler);
    // Deletes every row of that addition hash; then "onUpdate".
    void removeMGEByHash(const QString& additionHash);

    // A record from a row of the table.
    static ModifGeomEditionPtr editionFromRow(const QVariantMap& row);

protected:
    void onInitDB() override;
    std::unique_ptr<TableStructure> createTableStruct() override;
    QString getObjectKey(const QVariant& object) override;
    std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object) override;
    std::optional<std::pair<QVariantMap, PredicatePrinter>> getFieldAndValueAndPredicateForUpdate(
        const QVariant& object) override;

private:
    static QVariantMap rowValues(const ModifGeomEdition& edition);
    // No modification number is stored as null.
    static QVariant modificationColumn(int modificationId);
    static PredicatePrinter equalsPredicate(const QString& field, const QVariant& value);
    void selectEditions(PredicatePrinter predicate, EditionsHandler handler);
};
