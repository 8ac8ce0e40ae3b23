#pragma once

#include "protocol/util/HashMapEntry.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// A map from any key to any value. "No value" is an invalid QVariant.
class IMap {
public:
    virtual ~IMap() = default;

    virtual void put(const QVariant& key, const QVariant& value) = 0;
    // Every entry of a text-keyed dictionary; none adds nothing.
    virtual void putAll(const QVariantMap* dictionary) = 0;
    virtual void putEntry(const IHashMapEntry& entry) = 0;
    virtual void remove(const QVariant& key) = 0;
    // True also for an entry whose value was reset.
    virtual bool containsKey(const QVariant& key) const = 0;
    virtual bool containsValue(const QVariant& value) const = 0;
    // The key of the first entry holding an equal value, as text; null when none.
    virtual QString getKey(const QVariant& value) const = 0;
    virtual QVariant getValue(const QVariant& key) const = 0;
    virtual QVariantList getKeys() const = 0;
    virtual QVariantList getValues() const = 0;
    virtual int size() const = 0;
    virtual bool isEmpty() const = 0;
    // Every entry keeps its key and loses its value.
    virtual void reset() = 0;
    virtual void resetAllExcept(const QVariant& key) = 0;
    virtual void clear() = 0;
    virtual void clearAllExcept(const QVariant& key) = 0;
    virtual QList<HashMapEntry> getEntries() const = 0;
};
