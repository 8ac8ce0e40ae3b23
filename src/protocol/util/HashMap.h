#pragma once

#include "protocol/util/IMap.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

// Keys and values are QVariants. Texts and numbers compare by value (every
// numeric type as one number, so 5 and 5.0 are one key, "5" another), flags by
// value, QObject and other pointers by identity, other types with QVariant's ==.
// With weak keys (the default) an entry whose QObject key was destroyed vanishes.
// getKey gives a text key as is, a number in the system's number form, a flag
// as "true"/"false", a QObject key as its objectName, anything else as
// QVariant::toString().
class HashMap : public IMap {
public:
    explicit HashMap(bool weakKeys = true);
    ~HashMap() override;
    HashMap(const HashMap&) = default;
    HashMap& operator=(const HashMap&) = default;

    void put(const QVariant& key, const QVariant& value) override;
    void putAll(const QVariantMap* dictionary) override;
    void putAll(const QVariantMap& dictionary) { putAll(&dictionary); }
    void putEntry(const IHashMapEntry& entry) override;
    void remove(const QVariant& key) override;
    bool containsKey(const QVariant& key) const override;
    bool containsValue(const QVariant& value) const override;
    QString getKey(const QVariant& value) const override;
    QVariant getValue(const QVariant& key) const override;
    QVariantList getKeys() const override;
    QVariantList getValues() const override;
    int size() const override;
    bool isEmpty() const override;
    void reset() override;
    void resetAllExcept(const QVariant& key) override;
    void clear() override;
    void clearAllExcept(const QVariant& key) override;
    QList<HashMapEntry> getEntries() const override;

    bool weakKeys() const { return m_weakKeys; }
    // Room for that many entries, for a caller about to put them.
    void reserve(int count) { m_slots.reserve(count); }

private:
    struct Key {
        enum Kind { None, Text, Number, Flag, Object, Pointer, Other };
        Kind kind = None;
        QString text;
        double number = 0;
        const void* address = nullptr;
        QVariant other;

        static Key of(const QVariant& v);
        bool operator==(const Key& o) const;
        size_t hash(size_t seed) const noexcept;
        friend size_t qHash(const Key& k, size_t seed) noexcept { return k.hash(seed); }
    };
    struct Entry {
        QVariant key;
        QVariant value;
        QPointer<QObject> guard; // set for QObject keys
        bool tracked = false;
    };
    struct Slot {
        Key key;
        Entry entry;
    };
    // Maps of up to this size (most: an object's few attributes) are searched in order;
    // larger ones through an index of their slots.
    static constexpr qsizetype SEARCHED_UP_TO = 16;

    static bool sameValue(const QVariant& a, const QVariant& b);
    static QString keyText(const QVariant& key);
    // Drops the entries whose QObject key has died.
    void purge() const;
    // The slot of the key, -1 when absent.
    qsizetype find(const Key& key) const;
    void erase(qsizetype slot) const;
    void rebuildIndex() const;

    bool m_weakKeys;
    mutable QList<Slot> m_slots;
    mutable QHash<Key, qsizetype> m_index;
    mutable int m_tracked = 0;
};
