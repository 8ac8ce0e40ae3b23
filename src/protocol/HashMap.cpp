/*
 * Maps variants to variants by reducing each key to a Key, a kind plus the one field compared for
 * that kind, which supplies both equality and hash. Values are compared through the same
 * reduction. Non-null QObject keys are guarded and counted in m_tracked, so that a weak-keyed map
 * can drop entries whose object has died. Lookups and listings call purge first, so even const
 * methods may shrink the map.
 */
#include "protocol/HashMap.h"

#include "protocol/NumberUtils.h"

#include <QMetaType>

#include <cmath>
#include <limits>

namespace {

bool isNumeric(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

} // namespace

// The int 1 and the double 1.0 both become Number 1, while the text "1" and the bool true give
// keys of other kinds. An invalid variant yields the default-built key.
HashMap::Key HashMap::Key::of(const QVariant& v)
{
    Key k;
    if (!v.isValid())
        return k;
    const QMetaType type = v.metaType();
    const int id = type.id();
    if (id == QMetaType::QString) {
        k.kind = Text;
        k.text = v.toString();
    } else if (isNumeric(id)) {
        k.kind = Number;
        const double d = v.toDouble();
        // One key for 0 and -0, and for every NaN.
        k.number = std::isnan(d) ? std::numeric_limits<double>::quiet_NaN() : (d == 0 ? 0.0 : d);
    } else if (id == QMetaType::Bool) {
        k.kind = Flag;
        k.number = v.toBool() ? 1 : 0;
    } else if (type.flags() & QMetaType::PointerToQObject) {
        // QObject pointers carry the IsPointer flag too, so this test has to come before the next
        // one.
        k.kind = Object;
        k.address = v.value<QObject*>();
    } else if (type.flags() & QMetaType::IsPointer) {
        k.kind = Pointer;
        // constData points at the stored pointer, so one dereference gives the address itself;
        // what lies behind that address is not read.
        k.address = *static_cast<const void* const*>(v.constData());
    } else {
        k.kind = Other;
        k.other = v;
    }
    return k;
}

bool HashMap::Key::operator==(const Key& o) const
{
    if (kind != o.kind)
        return false;
    switch (kind) {
    case None: return true;
    case Text: return text == o.text;
    // NaN never equals itself, so without the second test a NaN key could be stored but not found
    // again.
    case Number: return number == o.number || (std::isnan(number) && std::isnan(o.number));
    case Flag: return number == o.number;
    case Object:
    case Pointer: return address == o.address;
    case Other: return other.metaType() == o.other.metaType() && other == o.other;
    }
    return false;
}

// Keys that compare equal must hash alike, hence the fixed input for NaN. Unequal keys may share a
// hash, and operator== then tells them apart.
size_t HashMap::Key::hash(size_t seed) const noexcept
{
    switch (kind) {
    case Text: return qHash(text, seed);
    case Number: return std::isnan(number) ? qHash(quint64(1), seed) : qHash(number, seed);
    case Flag: return qHash(number, seed ^ 0x9e37);
    case Object:
    case Pointer: return qHash(quintptr(address), seed);
    case Other: return qHash(other.toString(), seed) ^ size_t(other.metaType().id());
    case None: break;
    }
    return seed;
}

HashMap::HashMap(bool weakKeys) : m_weakKeys(weakKeys) {}

HashMap::~HashMap() = default;

bool HashMap::sameValue(const QVariant& a, const QVariant& b)
{
    return Key::of(a) == Key::of(b);
}

QString HashMap::keyText(const QVariant& key)
{
    const Key k = Key::of(key);
    switch (k.kind) {
    case Key::Text: return k.text;
    case Key::Number: return NumberUtils::toText(k.number);
    case Key::Flag: return k.number != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case Key::Object: {
        const auto* object = static_cast<const QObject*>(k.address);
        return object ? object->objectName() : QString();
    }
    default: return key.toString();
    }
}

// Without weak keys this returns at once and entries of destroyed objects stay, although put
// counts them in m_tracked either way.
void HashMap::purge() const
{
    if (!m_weakKeys || m_tracked == 0)
        return;
    for (auto it = m_map.begin(); it != m_map.end();) {
        if (it->tracked && it->guard.isNull()) {
            it = m_map.erase(it);
            --m_tracked;
        } else {
            ++it;
        }
    }
}

void HashMap::put(const QVariant& key, const QVariant& value)
{
    // In a weak-keyed map a new object may sit at the address of a dead key; purging first keeps
    // it from taking over the old entry.
    purge();
    const Key k = Key::of(key);
    auto it = m_map.find(k);
    if (it != m_map.end()) {
        // Only the value changes: after putting 1 and then 1.0, getKeys still returns the int 1.
        it->value = value;
        return;
    }
    Entry entry{key, value, {}, false};
    // A null object key has nothing to guard, so purge never removes it.
    if (k.kind == Key::Object && k.address) {
        entry.guard = static_cast<QObject*>(const_cast<void*>(k.address));
        entry.tracked = true;
        ++m_tracked;
    }
    m_map.insert(k, std::move(entry));
}

void HashMap::putAll(const QVariantMap* dictionary)
{
    if (!dictionary)
        return;
    for (auto it = dictionary->constBegin(); it != dictionary->constEnd(); ++it)
        put(it.key(), it.value());
}

void HashMap::putEntry(const IHashMapEntry& entry)
{
    put(entry.key(), entry.value());
}

void HashMap::remove(const QVariant& key)
{
    purge();
    auto it = m_map.find(Key::of(key));
    if (it == m_map.end())
        return;
    if (it->tracked)
        --m_tracked;
    m_map.erase(it);
}

bool HashMap::containsKey(const QVariant& key) const
{
    purge();
    return m_map.contains(Key::of(key));
}

bool HashMap::containsValue(const QVariant& value) const
{
    purge();
    for (const Entry& e : std::as_const(m_map))
        if (sameValue(e.value, value))
            return true;
    return false;
}

// Returns the first match in iteration order, as text: a key of 5.0 comes back as "5", an object
// key as its objectName.
QString HashMap::getKey(const QVariant& value) const
{
    purge();
    for (const Entry& e : std::as_const(m_map))
        if (sameValue(e.value, value))
            return keyText(e.key);
    return QString();
}

// An absent key and a stored invalid value look the same here; containsKey tells them apart.
QVariant HashMap::getValue(const QVariant& key) const
{
    purge();
    auto it = m_map.constFind(Key::of(key));
    return it == m_map.constEnd() ? QVariant() : it->value;
}

QVariantList HashMap::getKeys() const
{
    purge();
    QVariantList keys;
    keys.reserve(m_map.size());
    for (const Entry& e : std::as_const(m_map))
        keys.append(e.key);
    return keys;
}

QVariantList HashMap::getValues() const
{
    purge();
    QVariantList values;
    values.reserve(m_map.size());
    for (const Entry& e : std::as_const(m_map))
        values.append(e.value);
    return values;
}

int HashMap::size() const
{
    purge();
    return int(m_map.size());
}

bool HashMap::isEmpty() const
{
    return size() == 0;
}

// Blanks the values but keeps the keys, so size and containsKey answer as before.
void HashMap::reset()
{
    purge();
    for (Entry& e : m_map)
        e.value = QVariant();
}

void HashMap::resetAllExcept(const QVariant& key)
{
    purge();
    const Key kept = Key::of(key);
    for (auto it = m_map.begin(); it != m_map.end(); ++it)
        if (!(it.key() == kept))
            it->value = QVariant();
}

void HashMap::clear()
{
    m_map.clear();
    m_tracked = 0;
}

void HashMap::clearAllExcept(const QVariant& key)
{
    purge();
    const Key kept = Key::of(key);
    for (auto it = m_map.begin(); it != m_map.end();) {
        if (it.key() == kept) {
            ++it;
            continue;
        }
        // The count has to fall with each guarded entry erased, because purge relies on zero to
        // skip its scan.
        if (it->tracked)
            --m_tracked;
        it = m_map.erase(it);
    }
}

QList<HashMapEntry> HashMap::getEntries() const
{
    purge();
    QList<HashMapEntry> entries;
    entries.reserve(m_map.size());
    for (const Entry& e : std::as_const(m_map))
        entries.append(HashMapEntry(e.key, e.value));
    return entries;
}
