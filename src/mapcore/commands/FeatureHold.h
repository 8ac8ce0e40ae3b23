#pragma once

#include <QPointer>

class Feature;

// A command's hold on a feature it can bring back to its layer: while held, a
// feature taken off its layer is not freed (SelectionManager::releaseWhenUnreachable).
class FeatureHold {
public:
    FeatureHold() = default;
    explicit FeatureHold(Feature* feature) { reset(feature); }
    ~FeatureHold() { reset(); }
    FeatureHold(const FeatureHold&) = delete;
    FeatureHold& operator=(const FeatureHold&) = delete;

    // Holds this feature instead (none: nothing).
    void reset(Feature* feature = nullptr);
    Feature* data() const;
    Feature* operator->() const { return data(); }
    explicit operator bool() const { return !m_feature.isNull(); }

private:
    QPointer<Feature> m_feature;
};
