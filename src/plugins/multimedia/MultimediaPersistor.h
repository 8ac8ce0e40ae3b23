#pragma once

#include "plugins/multimedia/MultimediaPersitorEntity.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/QueuedPersistor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The photos and videos taken offline, waiting to be sent: table "images" of
// "app_multimedia", which always lies in the "db" folder. The user cannot take
// these photos again: a failed write stays queued and is reported, and a
// damaged file is moved aside, never removed. Every entity given becomes a row
// of its own; the database numbers the rows.
class MultimediaPersistor : public QueuedPersistor {
    Q_OBJECT
public:
    static inline const QString DATABASE_NAME = ConnectionPool::MULTIMEDIA_DB;
    static inline const QString TABLE_NAME = QStringLiteral("images");

    static inline const QString FIELD_KEY = QStringLiteral("key");
    static inline const QString FIELD_DATE = QStringLiteral("date");
    static inline const QString FIELD_HASH = QStringLiteral("hash");
    static inline const QString FIELD_MULTIMEDIA_KEY = QStringLiteral("mkey");
    static inline const QString FIELD_BYTES = QStringLiteral("bytes");
    static inline const QString FIELD_WIDTH = QStringLiteral("w");
    static inline const QString FIELD_HEIGHT = QStringLiteral("h");
    // Pending store only: the copies downloaded for offline work do not have it.
    static inline const QString FIELD_SENT = QStringLiteral("sent");

    static inline const QString DAMAGED_FILE_DESCRIPTION = QStringLiteral("des photos en attente d'envoi");

    // A read waits for the photos given before it to be written, looking
    // again this often, and reads anyway after this long (writes that keep
    // failing are retried on the write tick).
    static constexpr int READ_AFTER_WRITE_INTERVAL = 20;
    static constexpr int READ_AFTER_WRITE_LIMIT = 3000;

    using EntitiesHandler = std::function<void(const QList<MultimediaPersitorEntity>& entities)>;

    // `dbName` empty: "app_multimedia".
    explicit MultimediaPersistor(const QString& dbName = {}, InitHandler initHandler = {}, QObject* parent = nullptr);
    ~MultimediaPersistor() override;

    // Written as a new row at once, or once the store is ready.
    void addMPE(const MultimediaPersitorEntity& entity);
    // The rows in table order (the given columns only, all when empty); an
    // empty list when none or on failure. A read asked before the store is
    // ready is answered once it is; it sees the photos given before it.
    void loadMPEs(EntitiesHandler handler, const QStringList& fields = {}, PredicatePrinter predicate = PredicatePrinter());
    // Deletes the row of that key; the handler runs afterwards, also after a failure.
    void removeMPE(int key, std::function<void()> handler = {});

    // Records how far the sending of the row `key` went; `done` runs once
    // written, false when it could not be.
    void setSent(int key, const QString& sent, std::function<void(bool ok)> done);

    // An entity from a selected row; columns not selected stay at zero or none.
    static MultimediaPersitorEntity entityFromRow(const QVariantMap& row);

protected:
    // Stores of downloaded copies keep the user-data settings off.
    MultimediaPersistor(const QString& dbName, bool holdsUserData, InitHandler initHandler, QObject* parent);

    std::unique_ptr<TableStructure> createTableStruct() override;
    QString getObjectKey(const QVariant& object) override;
    std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object) override;

private:
    bool writesPending() const;
    void readAfterWrites(std::function<void()> read, int waitedMs);
};
