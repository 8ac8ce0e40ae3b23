/*
 * Fills a new option set with defaults, takes in further entries and turns the values into text
 * for the logs. The constructor writes the defaults and then goes through merge(), so given
 * entries take one path in both cases; toString() passes the values, except the features and the
 * masked key, to valueText().
 */
#include "mapcore/layers/MapTypeOptions.h"

#include "mapcore/geo/MapExtent.h"
#include "protocol/log/CommandLogMask.h"
#include "protocol/util/NumberUtils.h"

#include <QPointF>
#include <QRandomGenerator>

namespace {
// Nested lists lose their structure: a list holding the list 1, 2 and then 3 gives "1,2,3".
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
    // These two types have no built-in QMetaType id to serve as a case label, so they are compared
    // at run time.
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
    // A value with no text form shows as its type name, an unset one as "null".
    return value.isValid() ? QString::fromLatin1(value.typeName()) : QStringLiteral("null");
}
}

MapTypeOptions::MapTypeOptions(const QVariantMap& entries) : HashMap(true)
{
    put(ZOOMMAX, DEFAULT_ZOOMMAX);
    put(PORT, DEFAULT_PORT);
    put(IMAGEFORMAT, QStringLiteral("image/png"));
    // Ranges from "_0" to "_9999999"; a "mapId" among the entries replaces it in the merge below.
    put(MAPID, u'_' + QString::number(QRandomGenerator::global()->bounded(MAPID_RANGE)));
    merge(entries);
}

MapTypeOptions& MapTypeOptions::merge(const QVariantMap& entries)
{
    putAll(entries);
    return *this;
}

QString MapTypeOptions::toString() const
{
    QStringList parts;
    for (const HashMapEntry& entry : getEntries()) {
        const QString key = entry.key().toString();
        if (key == INITIAL_FEATURES)
            continue;
        // The access key would otherwise reach the log file.
        parts.append(key == GOOGLE_API_KEY ? CommandLogMask::MASK : valueText(entry.value()));
    }
    return parts.join(u',');
}
