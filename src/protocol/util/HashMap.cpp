/*
 * Stores entries in a flat list of slots, each with a normalised Key beside the caller's QVariant.
 * Lookups first purge entries whose QObject key has died, then turn the argument into a Key and
 * find its slot, by scanning small maps and through a hash index in larger ones. Whatever moves
 * slots must bring the index up to date, and m_tracked must equal the number of entries with a
 * guarded key. Slots, index and counter are mutable because const queries purge too.
 */
#include "protocol/util/HashMap.h"

#include "protocol/util/NumberUtils.h"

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
        // Must be tested before plain pointers: a QObject pointer type carries both flags, and
        // only this kind gets a guard in put().
        k.kind = Object;
        k.address = v.value<QObject*>();
    } else if (type.flags() & QMetaType::IsPointer) {
        k.kind = Pointer;
        // constData() points at the stored pointer, so one dereference yields the address itself.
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
    // Invalid variants all equal each other, so "no value" works as a key and can be searched for
    // as a value.
    case None: return true;
    case Text: return text == o.text;
    // NaN differs from itself under ==, so without the second test a NaN key could be stored but
    // never found again.
    case Number: return number == o.number || (std::isnan(number) && std::isnan(o.number));
    case Flag: return number == o.number;
    case Object:
    case Pointer: return address == o.address;
    case Other: return other.metaType() == o.other.metaType() && other == o.other;
    }
    return false;
}

size_t HashMap::Key::hash(size_t seed) const noexcept
{
    // Keys that compare equal must hash equal, hence the fixed hash for NaN and the single zero
    // made in of(). Collisions do no harm: types without a text form share a hash per type, and
    // operator== separates them.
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

qsizetype HashMap::find(const Key& key) const
{
    // The index is filled only above the limit, so this test must match the ones in put(), erase()
    // and rebuildIndex().
    if (m_slots.size() > SEARCHED_UP_TO)
        return m_index.value(key, -1);
    for (qsizetype i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].key == key)
            return i;
    return -1;
}

void HashMap::rebuildIndex() const
{
    m_index.clear();
    if (m_slots.size() <= SEARCHED_UP_TO)
        return;
    m_index.reserve(m_slots.size());
    for (qsizetype i = 0; i < m_slots.size(); ++i)
        m_index.insert(m_slots[i].key, i);
}

void HashMap::erase(qsizetype slot) const
{
    // Counted down before the slot is overwritten, as the flag is read from it; the index removal
    // below needs the old key for the same reason.
    if (m_slots[slot].entry.tracked)
        --m_tracked;
    const bool indexed = m_slots.size() > SEARCHED_UP_TO;
    if (indexed)
        m_index.remove(m_slots[slot].key);
    // The last slot takes the place: entries have no order to keep.
    const qsizetype last = m_slots.size() - 1;
    // Erasing slot 3 of 20 moves slot 19 into place 3 and points its key there; no other slot
    // number changes.
    if (slot != last) {
        m_slots[slot] = std::move(m_slots[last]);
        if (indexed)
            m_index.insert(m_slots[slot].key, slot);
    }
    m_slots.removeLast();
    // Going from 17 entries to 16 switches find() back to scanning, so the index is emptied rather
    // than left to go stale.
    if (indexed && m_slots.size() <= SEARCHED_UP_TO)
        m_index.clear();
}

void HashMap::purge() const
{
    // The counter makes this free for maps without live-tracked keys, which matters as nearly
    // every operation starts here.
    if (!m_weakKeys || m_tracked == 0)
        return;
    const qsizetype before = m_slots.size();
    m_slots.removeIf([this](const Slot& s) {
        if (!s.entry.tracked || !s.entry.guard.isNull())
            return false;
        --m_tracked;
        return true;
    });
    // removeIf() shifts the remaining slots down, so every stored slot number may be wrong.
    if (m_slots.size() != before)
        rebuildIndex();
}

void HashMap::put(const QVariant& key, const QVariant& value)
{
    // Object keys compare by address, so a new object at a destroyed one's address would otherwise
    // match the dead entry.
    purge();
    Key k = Key::of(key);
    if (const qsizetype at = find(k); at >= 0) {
        // Only the value is replaced: after putting 5 and then 5.0, getKeys() still returns the
        // integer 5.
        m_slots[at].entry.value = value;
        return;
    }
    Entry entry{key, value, {}, false};
    // A null object pointer is not tracked, because its null guard would look like a destroyed key
    // and purge() would drop the entry.
    if (k.kind == Key::Object && k.address) {
        entry.guard = static_cast<QObject*>(const_cast<void*>(k.address));
        entry.tracked = true;
        ++m_tracked;
    }
    m_slots.append(Slot{std::move(k), std::move(entry)});
    // The 17th entry indexes all slots at once; from the 18th on, each adds just its own.
    if (m_slots.size() == SEARCHED_UP_TO + 1)
        rebuildIndex();
    else if (m_slots.size() > SEARCHED_UP_TO + 1)
        m_index.insert(m_slots.last().key, m_slots.size() - 1);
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
    if (const qsizetype at = find(Key::of(key)); at >= 0)
        erase(at);
}

bool HashMap::containsKey(const QVariant& key) const
{
    purge();
    return find(Key::of(key)) >= 0;
}

bool HashMap::containsValue(const QVariant& value) const
{
    purge();
    for (const Slot& s : std::as_const(m_slots))
        if (sameValue(s.entry.value, value))
            return true;
    return false;
}

QString HashMap::getKey(const QVariant& value) const
{
    // With weak keys this must come first, since keyText() reads objectName() through the key's
    // address.
    purge();
    for (const Slot& s : std::as_const(m_slots))
        if (sameValue(s.entry.value, value))
            return keyText(s.entry.key);
    return QString();
}

QVariant HashMap::getValue(const QVariant& key) const
{
    purge();
    const qsizetype at = find(Key::of(key));
    // An invalid result can also mean a value that was reset; containsKey() tells the two apart.
    return at < 0 ? QVariant() : m_slots[at].entry.value;
}

QVariantList HashMap::getKeys() const
{
    purge();
    QVariantList keys;
    keys.reserve(m_slots.size());
    for (const Slot& s : std::as_const(m_slots))
        keys.append(s.entry.key);
    return keys;
}

QVariantList HashMap::getValues() const
{
    purge();
    QVariantList values;
    values.reserve(m_slots.size());
    for (const Slot& s : std::as_const(m_slots))
        values.append(s.entry.value);
    return values;
}

int HashMap::size() const
{
    purge();
    return int(m_slots.size());
}

bool HashMap::isEmpty() const
{
    return size() == 0;
}

void HashMap::reset()
{
    purge();
    // Slots and keys stay in place, so the index remains valid.
    for (Slot& s : m_slots)
        s.entry.value = QVariant();
}

void HashMap::resetAllExcept(const QVariant& key)
{
    purge();
    const Key kept = Key::of(key);
    for (Slot& s : m_slots)
        if (!(s.key == kept))
            s.entry.value = QVariant();
}

void HashMap::clear()
{
    m_slots.clear();
    m_index.clear();
    m_tracked = 0;
}

void HashMap::clearAllExcept(const QVariant& key)
{
    purge();
    // If the key is absent, nothing matches and the map ends up empty.
    const Key kept = Key::of(key);
    m_slots.removeIf([&](const Slot& s) {
        if (s.key == kept)
            return false;
        if (s.entry.tracked)
            --m_tracked;
        return true;
    });
    // The survivor may have moved to another slot; with so few entries left this just clears the
    // index.
    rebuildIndex();
}

QList<HashMapEntry> HashMap::getEntries() const
{
    purge();
    QList<HashMapEntry> entries;
    entries.reserve(m_slots.size());
    for (const Slot& s : std::as_const(m_slots))
        entries.append(HashMapEntry(s.entry.key, s.entry.value));
    return entries;
}
