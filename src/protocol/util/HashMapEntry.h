/*
 * Holds its own key and value, so changing an entry returned by HashMap::getEntries() leaves the
 * map as it was.
 */
#pragma once

#include "protocol/util/IHashMapEntry.h"

class HashMapEntry : public IHashMapEntry {
public:
    HashMapEntry(QVariant key = {}, QVariant value = {}) : m_key(std::move(key)), m_value(std::move(value)) {}

    QVariant key() const override { return m_key; }
    void setKey(const QVariant& key) override { m_key = key; }
    QVariant value() const override { return m_value; }
    void setValue(const QVariant& value) override { m_value = value; }

private:
    QVariant m_key;
    QVariant m_value;
};
