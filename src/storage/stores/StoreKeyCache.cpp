/*
 * Loads the primary keys already in the store's table and uses them to decide whether an object is
 * inserted or updated. getExistingKeys sends the select, onGetExistingKeys fills the key set, and
 * onKeysFinished marks the store ready and then routes the objects that waited. A key counts as
 * known from the moment its insert is queued, not just once it is committed.
 */
#include "storage/stores/StoreKeyCache.h"

#include "protocol/log/DebugLogger.h"
#include "storage/stores/PersistorEvent.h"
#include "storage/sql/PredicatePrinter.h"
#include "storage/stores/QueuedPersistor.h"

#include <QPointer>

QString StoreKeyCache::keyText(const QVariant& value)
{
    // A key reads as its bound value does, so cached and stored keys match.
    return PredicatePrinter::parameterValue(value).toString();
}

QString StoreKeyCache::primaryKey()
{
    // The name is cached once found; a failed lookup is not, so the next call tries and logs
    // again.
    if (!m_primaryKeyName.isEmpty())
        return m_primaryKeyName;
    const TableStructure* structure = m_store.tableStruct();
    const TableField* key = structure ? structure->getPrimaryKey() : nullptr;
    if (!key) {
        DebugLogger::error(QStringLiteral("Aucun champ ID précisé"), &m_store, "QueuedPersistor");
        return {};
    }
    m_primaryKeyName = key->name;
    return m_primaryKeyName;
}

void StoreKeyCache::getExistingKeys()
{
    if (m_store.readOnly) {
        m_store.onKeysFinished();
        return;
    }
    const QString key = primaryKey();
    // Without a key column there is nothing to select, yet the start must still finish.
    if (key.isEmpty()) {
        m_store.onKeysFinished();
        return;
    }
    // The answer may come after the store is gone or its generation has changed; it is then
    // dropped.
    QPointer<QueuedPersistor> self(&m_store);
    const quint64 generation = m_store.m_generation;
    m_store.doSelect({key}, PredicatePrinter(), [self, generation](const std::optional<SQLResult>& result) {
        if (self && generation == self->m_generation)
            self->onGetExistingKeys(result);
    });
}

void StoreKeyCache::onGetExistingKeys(const std::optional<SQLResult>& result)
{
    // Keys read from a damaged file are no key cache: the store waits for the file's fate.
    if (!result && m_store.m_damage.damageFound())
        return;
    if (result) {
        const QString key = primaryKey();
        for (const QVariantMap& row : result->data)
            m_keys.insert(keyText(row.value(key)));
    }
    m_store.onKeysFinished();
}

void StoreKeyCache::onKeysFinished()
{
    m_store._isInit = true;
    m_keysLoaded = true;
    m_store.m_damage.allowRecovery();
    PersistorEvent ready(PersistorEvent::PERSISTOR_READY);
    m_store.dispatchEvent(ready);

    // The list is emptied before routing, so an object added meanwhile does not disturb the loop.
    const QList<QVariant> startup = takeStartupObjects();
    for (const QVariant& object : startup)
        routeStartupObject(object);

    if (m_store._initHandler) {
        // An exception from the handler must not keep the write tick and the first checkQueues
        // from running.
        try {
            m_store._initHandler(&m_store);
        } catch (...) {
            DebugLogger::error(QStringLiteral("Erreur dans le handler d'initialisation"), &m_store, "onKeysFinished");
        }
    }
    m_store.m_writes.startWriteTick();
    m_store.checkQueues(!startup.isEmpty());
}

void StoreKeyCache::routeStartupObject(const QVariant& object)
{
    const QString key = m_store.getObjectKey(object);
    // Of two waiting objects with one new key, the first queues an insert; the second then finds
    // that key known and becomes an update, or is dropped when updateIfExist is false.
    if (isKeyKnown(key)) {
        if (m_store.updateIfExist)
            m_store.addToQueueUpdate(object);
        return;
    }
    m_store.m_writes.queueInsert(object, key);
}

bool StoreKeyCache::isKeyKnown(const QString& key) const
{
    if (isNoKey(key))
        return false;
    return m_keys.contains(key) || m_store.m_writes.holdsInsertKey(key);
}

void StoreKeyCache::insertKeys(const QStringList& keys)
{
    m_keys.reserve(m_keys.size() + keys.size());
    for (const QString& key : keys)
        if (!isNoKey(key))
            m_keys.insert(key);
}
