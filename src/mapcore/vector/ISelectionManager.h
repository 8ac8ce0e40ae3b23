#pragma once

#include <QList>

class Feature;
class FeatureHashMap;
class ISelectable;
class QObject;

// The selection of one map widget as the objects it selects see it.
class ISelectionManager {
public:
    virtual ~ISelectionManager() = default;

    // Selects an item not yet selected and announces the change.
    virtual void addSelectable(ISelectable* item) = 0;
    // Deselects a selected item, drops it and announces the change; any other
    // item, or none, changes nothing.
    virtual void removeSelectable(ISelectable* item) = 0;
    // Deselects every selected feature, one change event each; the features that were selected.
    virtual QList<Feature*> selectNone() = 0;
    virtual void onSelectionChanged() = 0;

    // The guid map of every feature added to the widget's vector layers.
    virtual FeatureHashMap& getFeatureHashMap() = 0;
    // The object that adopts those features; its lifetime is the selection's.
    virtual QObject* featureOwner() = 0;
    // A feature it adopted that left its layer is freed once nothing can bring it back.
    virtual void releaseWhenUnreachable(Feature* feature) = 0;
};
