/*
 * Stores features as weak pointers wrapped in a QVariant, so a lookup gives null, not a dangling
 * pointer, once the feature is destroyed.
 */
#include "mapcore/vector/FeatureHashMap.h"

#include "mapcore/vector/Feature.h"

#include <QPointer>

Feature* FeatureHashMap::getFeatureByGuid(const QString& guid) const
{
    const QVariant value = getValue(guid);
    if (!value.canConvert<QPointer<QObject>>())
        return nullptr;
    return qobject_cast<Feature*>(value.value<QPointer<QObject>>().data());
}

void FeatureHashMap::addFeature(Feature* feature)
{
    if (feature)
        put(feature->guid(), QVariant::fromValue(QPointer<QObject>(feature)));
}
