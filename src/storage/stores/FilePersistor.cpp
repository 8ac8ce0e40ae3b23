/*
 * Keeps text documents as UTF-8 under their keys and gives them back to a handler. Lookups and
 * writes are wrapped as Read and Write values for the base class queues, which later call onRead
 * or ask for the fields to store. A null text and an empty one stay distinct on the way in and
 * out.
 */
#include "storage/stores/FilePersistor.h"

#include "protocol/net/RequestManager.h"

// Only a null name selects the default; an empty one is passed on as given. The policy below tests
// the stored name, because the argument may be null.
FilePersistor::FilePersistor(const QString& dbName, InitHandler initHandler, QObject* parent)
    : TypedQueuedPersistor(dbName.isNull() ? DATABASE_NAME : dbName, std::move(initHandler), parent)
{
    // A copy that cannot be read is fetched again online.
    setDamagedFilePolicy(_dbName == DATABASE_NAME ? DamagedFilePolicy::MoveAside : DamagedFilePolicy::Rebuild);
}

bool FilePersistor::useMe()
{
    // Read afresh at each call, so going online or offline counts from the next question on.
    return !RequestManager::IS_ONLINE;
}

void FilePersistor::getFile(const QString& key, FileHandler handler)
{
    addToQueueSelect(QVariant::fromValue(Read{key, std::move(handler)}));
}

void FilePersistor::putFile(const QString& key, const QString& value)
{
    processObject(QVariant::fromValue(Write{key, value}));
}

std::unique_ptr<TableStructure> FilePersistor::createTableStruct()
{
    auto structure = std::make_unique<TableStructure>(TABLE_NAME, _dbName);
    structure->addField(FIELD_KEY, TableStructure::FIELD_TEXT, false, true);
    structure->addField(FIELD_BYTES, TableStructure::FIELD_BLOB);
    return structure;
}

void FilePersistor::onRead(const Read& read, const QVariantMap* row)
{
    // A null key tells the caller that nothing is stored; a null value with a key means an entry
    // stored without content.
    if (!row) {
        read.handler(QString(), QString());
        return;
    }
    const QVariant bytes = row->value(FIELD_BYTES);
    // Stored as UTF-8; a value stored as nothing comes back as the key alone.
    const QString value = bytes.isNull() ? QString() : QString::fromUtf8(bytes.toByteArray());
    read.handler(keyText(row->value(FIELD_KEY)), value);
}

namespace {
QVariant storedBytes(const QString& file)
{
    // The typed null is what onRead recognises with isNull(); an empty text becomes empty bytes
    // instead.
    return file.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(file.toUtf8());
}
}

std::optional<QVariantMap> FilePersistor::getFieldAndValueForInsert(const QVariant& object)
{
    const Write write = object.value<Write>();
    return QVariantMap{{FIELD_KEY, write.key}, {FIELD_BYTES, storedBytes(write.file)}};
}

std::optional<std::pair<QVariantMap, PredicatePrinter>> FilePersistor::getFieldAndValueAndPredicateForUpdate(
    const QVariant& object)
{
    const Write write = object.value<Write>();
    return std::make_pair(QVariantMap{{FIELD_BYTES, storedBytes(write.file)}, {FIELD_KEY, write.key}},
                          keyEquals(FIELD_KEY, write.key));
}
