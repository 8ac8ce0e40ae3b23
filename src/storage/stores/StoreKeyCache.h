#pragma once

#include "storage/sql/SQLResult.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

class QueuedPersistor;

// The keys a queued store has stored and committed, read at each start. The
// objects given before they are read wait here, and are routed to an insert
// or an update once they are.
class StoreKeyCache {
public:
    explicit StoreKeyCache(QueuedPersistor& store) : m_store(store) {}

    // A key as the cache holds it.
    static QString keyText(const QVariant& value);
    static bool isNoKey(const QString& key) { return key.isEmpty(); }

    QString primaryKey();
    void getExistingKeys();
    void onGetExistingKeys(const std::optional<SQLResult>& result);
    void onKeysFinished();
    void routeStartupObject(const QVariant& object);
    // In the cache, or queued or in flight as an insert.
    bool isKeyKnown(const QString& key) const;

    bool keysLoaded() const { return m_keysLoaded; }
    // The cache is read again before objects are routed.
    void unload() { m_keysLoaded = false; }
    bool hasKey(const QString& key) const { return m_keys.contains(key); }
    const QSet<QString>& keysInDB() const { return m_keys; }
    void insertKey(const QString& key) { m_keys.insert(key); }
    void insertKeys(const QStringList& keys);
    void addKeys(const QSet<QString>& keys) { m_keys.unite(keys); }
    void removeKey(const QString& key) { m_keys.remove(key); }
    void clear() { m_keys.clear(); }

    const QList<QVariant>& startupObjects() const { return m_startup; }
    void addStartupObject(const QVariant& object) { m_startup.append(object); }
    void setStartupObjects(QList<QVariant> objects) { m_startup = std::move(objects); }
    QList<QVariant> takeStartupObjects() { return std::exchange(m_startup, {}); }

private:
    QueuedPersistor& m_store;
    QSet<QString> m_keys;
    bool m_keysLoaded = false;
    QString m_primaryKeyName;
    QList<QVariant> m_startup;
};
