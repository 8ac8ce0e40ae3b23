/*
 * Holds the change notification and the date conversion of a pending edit. Setters for texts and
 * numbers go through the two change overloads, while the date and the bytes need their own tests
 * for "no value" and repeat the same pattern. That pattern compares, swaps the value in, then
 * dispatches an event if somebody listens. The two date functions are a pair: what one writes to
 * the column, the other must be able to read.
 */
#include "storage/stores/ModifGeomEdition.h"

#include "protocol/events/PropertyChangeEvent.h"

#include <utility>

namespace {
// Sorts as text in date order and is read by the engine's date functions.
const QString DATE_FORMAT = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// QString's == takes a null and an empty text as equal, but here null means absent. Comparing
// nullness too makes a step from null to empty count as a change.
bool sameText(const QString& a, const QString& b)
{
    return a.isNull() == b.isNull() && a == b;
}

QVariant textVariant(const QString& text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}
}

// The slot already holds the new value when listeners run, so a listener that reads the edit sees
// the same value as the event's new one. Setting an equal value ends here without an event, which
// also stops listeners that write the value back from looping.
void ModifGeomEdition::change(const QString& field, QString& slot, const QString& value)
{
    if (sameText(slot, value))
        return;
    const QString old = std::exchange(slot, value);
    if (hasEventListener(PropertyChangeEvent::PROPERTY_CHANGE)) {
        PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, field, textVariant(old), textVariant(value));
        dispatchEvent(event);
    }
}

void ModifGeomEdition::change(const QString& field, int& slot, int value)
{
    if (slot == value)
        return;
    const int old = std::exchange(slot, value);
    if (hasEventListener(PropertyChangeEvent::PROPERTY_CHANGE)) {
        PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, field, old, value);
        dispatchEvent(event);
    }
}

void ModifGeomEdition::setId(int value) { change(ID, m_id, value); }
void ModifGeomEdition::setLayerName(const QString& value) { change(LAYER_NAME, m_layerName, value); }
void ModifGeomEdition::setAdded(const QString& value) { change(ADDED, m_added, value); }
void ModifGeomEdition::setEdited(const QString& value) { change(EDITED, m_edited, value); }
void ModifGeomEdition::setDeleted(const QString& value) { change(DELETED, m_deleted, value); }
void ModifGeomEdition::setBounds(const QString& value) { change(BOUNDS, m_bounds, value); }
void ModifGeomEdition::setInfoName(const QString& value) { change(INFO_NAME, m_infoName, value); }
void ModifGeomEdition::setUpdateFields(const QString& value) { change(UPDATE_FIELDS, m_updateFields, value); }
void ModifGeomEdition::setAlphaJ(const QString& value) { change(ALPHA_J, m_alphaJ, value); }
void ModifGeomEdition::setAdditionHash(const QString& value) { change(ADDITION_HASH, m_additionHash, value); }
void ModifGeomEdition::setModificationId(int value) { change(MODIFICATION_ID, m_modificationId, value); }
void ModifGeomEdition::setSyncState(int value) { change(SYNC_STATE, m_syncState, value); }
void ModifGeomEdition::setKey(int value) { change(KEY, m_key, value); }
void ModifGeomEdition::setMkey(const QString& value) { change(MKEY, m_mkey, value); }
void ModifGeomEdition::setW(int value) { change(W, m_w, value); }
void ModifGeomEdition::setH(int value) { change(H, m_h, value); }
void ModifGeomEdition::setMultimediaHash(const QString& value) { change(MULTIMEDIA_HASH, m_multimediaHash, value); }

void ModifGeomEdition::setDate(const QDateTime& value)
{
    // Dates compare as instants: 10:00 UTC replaced by 12:00 at UTC+2 is no change, and the first
    // form stays.
    if (m_date == value && m_date.isValid() == value.isValid())
        return;
    const QDateTime old = std::exchange(m_date, value);
    if (hasEventListener(PropertyChangeEvent::PROPERTY_CHANGE)) {
        PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, DATE, old.isValid() ? QVariant(old) : QVariant(),
                                  value.isValid() ? QVariant(value) : QVariant());
        dispatchEvent(event);
    }
}

void ModifGeomEdition::setBytes(const QByteArray& value)
{
    if (m_bytes.isNull() == value.isNull() && m_bytes == value)
        return;
    const QByteArray old = std::exchange(m_bytes, value);
    if (hasEventListener(PropertyChangeEvent::PROPERTY_CHANGE)) {
        PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, BYTES, old.isNull() ? QVariant() : QVariant(old),
                                  value.isNull() ? QVariant() : QVariant(value));
        dispatchEvent(event);
    }
}

QVariant ModifGeomEdition::dateToColumn(const QDateTime& date)
{
    if (!date.isValid())
        return QVariant(QMetaType::fromType<QString>());
    // The text carries no zone, so everything is brought to local time first: 10:00 UTC is written
    // as 11:00:00.000 on a device at UTC+1.
    return date.toLocalTime().toString(DATE_FORMAT);
}

QDateTime ModifGeomEdition::dateFromColumn(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString().trimmed();
    // The queue's own format comes first and is read as local time, matching dateToColumn. Text
    // that none of the three formats fits gives an invalid date, which counts as no date.
    QDateTime date = QDateTime::fromString(text, DATE_FORMAT);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    return date;
}
