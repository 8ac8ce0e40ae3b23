#pragma once

#include "mapcore/vector/ShapeInformations.h"

#include <QList>
#include <QStringList>

#include <optional>

class Feature;
class VectorLayerEventType;

// A vector layer: the layer manager paints it when it joins the stack and
// stacks it above the base maps; its features reach their layer through it.
class IVectorLayer {
public:
    virtual ~IVectorLayer() = default;

    // With no list, every feature in view; with a list (even an empty one),
    // just those features.
    virtual void paint(const std::optional<QList<Feature*>>& features = std::nullopt) = 0;
    // Appends the feature to the layer's list and display.
    virtual void addFeature(Feature* feature) = 0;
    virtual void removeFeature(Feature* feature, bool notify = true) = 0;
    // A change of one of its features, passed on as the layer's modification event.
    virtual void onModification(const VectorLayerEventType& type) = 0;
    // Whether the layer takes pointer input.
    virtual bool mouseEnabled() const = 0;
    // False for the bare base of the vector layers, which holds no roles.
    virtual bool isBasicVectorLayer() const = 0;
    // Deletes the vertex handles of every feature but the spared one; the
    // guids of the handles that were selected.
    virtual QStringList removeAllEditionFeatures(Feature* spared = nullptr) = 0;
    // The summed surface and perimeter of the layer's features.
    virtual ShapeInformations getAllFeaturesCumulShapeInformations() = 0;
};
