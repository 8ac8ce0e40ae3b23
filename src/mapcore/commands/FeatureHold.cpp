/*
 * Swaps the held feature, retaining the new one before releasing the old; an old one already
 * destroyed gets no release.
 */
#include "mapcore/commands/FeatureHold.h"

#include "mapcore/vector/Feature.h"

void FeatureHold::reset(Feature* feature)
{
    if (feature == m_feature)
        return;
    const QPointer<Feature> previous = m_feature;
    m_feature = feature;
    if (feature)
        feature->retain();
    if (previous)
        previous->release();
}

Feature* FeatureHold::data() const
{
    return m_feature.data();
}
