#pragma once

#include "protocol/net/IXmlLoaderPersistor.h"
#include "storage/stores/TypedQueuedPersistor.h"

#include <QString>

// The documents fetched while online (configuration files, answers of the
// start-up commands, tile-layer descriptors), kept under text keys so that the
// same steps can run offline from the stored copy. One table of key and value
// in the application database, shared by every server application: the keys
// keep them apart. The XML loader takes it as its cache.
class FilePersistor : public TypedQueuedPersistor<FilePersistor>, public IXmlLoaderPersistor {
    Q_OBJECT
public:
    static inline const QString DATABASE_NAME = PREFIX_DBNAME + QStringLiteral("application");
    static inline const QString TABLE_NAME = QStringLiteral("file");
    static inline const QString FIELD_KEY = QStringLiteral("key");
    static inline const QString FIELD_BYTES = QStringLiteral("bytes");

    // A null database name means the application database.
    explicit FilePersistor(const QString& dbName = QString(), InitHandler initHandler = {}, QObject* parent = nullptr);

    // True while offline: callers read the stored copy instead of the network.
    bool useMe() override;
    // Later, never within the call: handler(key, value) for a stored entry,
    // handler(null, null) otherwise. A newer lookup of the same key waiting
    // with it replaces it, and the replaced one is never answered.
    void getFile(const QString& key, FileHandler handler) override;
    // Stores or replaces the value; the write is queued.
    void putFile(const QString& key, const QString& value) override;

    struct Read {
        QString key;
        FileHandler handler;
    };
    struct Write {
        QString key;
        QString file;
    };

protected:
    std::unique_ptr<TableStructure> createTableStruct() override;
    std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object) override;
    std::optional<std::pair<QVariantMap, PredicatePrinter>> getFieldAndValueAndPredicateForUpdate(
        const QVariant& object) override;

private:
    friend class TypedQueuedPersistor<FilePersistor>;
    void onRead(const Read& read, const QVariantMap* row);
};

Q_DECLARE_METATYPE(FilePersistor::Read)
Q_DECLARE_METATYPE(FilePersistor::Write)
