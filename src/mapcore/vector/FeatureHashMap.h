#pragma once

#include "protocol/util/HashMap.h"

class Feature;

// Guid -> feature of every feature added to a vector layer of one map. A
// deleted feature stays findable, so that its deletion can be undone and its
// server id written when an edit is validated; its entry goes only when the
// feature is freed (SelectionManager::releaseWhenUnreachable).
class FeatureHashMap : public HashMap {
public:
    explicit FeatureHashMap(bool weakKeys = true) : HashMap(weakKeys) {}

    // None when absent (or when the feature no longer exists).
    Feature* getFeatureByGuid(const QString& guid) const;
    // Replaces an entry with the same guid.
    void addFeature(Feature* feature);
};
