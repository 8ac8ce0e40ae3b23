/*
 * Keeps a table of options, variants stored under string keys, and prints their values as one
 * comma-separated line. The constructor puts in defaults and then merges the caller's entries, so
 * a supplied entry replaces the default under the same key. toString() turns the values into text
 * with valueText(), which calls itself for the items of a variant list.
 */
#include "mapcore/MapTypeOptions.h"

#include "mapcore/MapExtent.h"
#include "protocol/NumberUtils.h"

#include <QPointF>
#include <QRandomGenerator>

namespace {
const QString kMasked = QStringLiteral("********");

QString valueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberUtils::toText(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QStringList:
        return value.toStringList().join(u',');
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& item : value.toList())
            parts.append(valueText(item));
        return parts.join(u',');
    }
    case QMetaType::QPointF: {
        const QPointF p = value.toPointF();
        return NumberUtils::toText(p.x()) + u',' + NumberUtils::toText(p.y());
    }
    default:
        break;
    }
    // Custom types have no constant for a case label, so they are compared by metatype, ahead of
    // the generic string conversion.
    if (value.metaType() == QMetaType::fromType<MapExtent>())
        return value.value<MapExtent>().toString();
    if (value.metaType() == QMetaType::fromType<QList<double>>()) {
        QStringList parts;
        for (double d : value.value<QList<double>>())
            parts.append(NumberUtils::toText(d));
        return parts.join(u',');
    }
    if (value.canConvert<QString>())
        return value.toString();
    return value.isValid() ? QString::fromLatin1(value.typeName()) : QStringLiteral("null");
}
}

MapTypeOptions::MapTypeOptions(const QVariantMap& entries)
{
    put(ZOOMMAX, DEFAULT_ZOOMMAX);
    put(PORT, DEFAULT_PORT);
    put(IMAGEFORMAT, QStringLiteral("image/png"));
    // A draw of 42 gives "_42"; bounded() stays below MAPID_RANGE. A map id among the entries
    // still wins, because merge() runs afterwards.
    put(MAPID, u'_' + QString::number(QRandomGenerator::global()->bounded(MAPID_RANGE)));
    merge(entries);
}

void MapTypeOptions::put(const QString& key, const QVariant& value)
{
    m_map.insert(key, value);
}

QVariant MapTypeOptions::getValue(const QString& key) const
{
    // A missing key gives an invalid variant, which valueText() would print as "null".
    return m_map.value(key);
}

bool MapTypeOptions::containsKey(const QString& key) const
{
    return m_map.contains(key);
}

void MapTypeOptions::remove(const QString& key)
{
    m_map.remove(key);
}

QStringList MapTypeOptions::getKeys() const
{
    return m_map.keys();
}

int MapTypeOptions::size() const
{
    return static_cast<int>(m_map.size());
}

MapTypeOptions& MapTypeOptions::merge(const QVariantMap& entries)
{
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        put(it.key(), it.value());
    return *this;
}

QString MapTypeOptions::toString() const
{
    QStringList parts;
    const QStringList keys = getKeys();
    for (const QString& key : keys) {
        // Initial features leave no trace in the line, while the API key keeps its place as
        // asterisks.
        if (key == INITIAL_FEATURES)
            continue;
        parts.append(key == GOOGLE_API_KEY ? kMasked : valueText(getValue(key)));
    }
    return parts.join(u',');
}
