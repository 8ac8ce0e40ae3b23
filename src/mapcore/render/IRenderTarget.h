#pragma once

#include <QList>
#include <QString>

class Feature;
class QGraphicsItem;
class QGraphicsObject;

// A vector layer as its renderer sees it: the features to paint and the image
// that replays their drawing, brought up to date slice by slice.
class IRenderTarget {
public:
    virtual ~IRenderTarget() = default;

    // The live list, in the order added, vertex handles included.
    virtual const QList<Feature*>& getFeatures() const = 0;
    // Those whose envelope meets the view's envelope, in list order.
    virtual QList<Feature*> getFeaturesInExtent() const = 0;
    // The node the features are display children of.
    virtual QGraphicsItem* getFeatureNode() = 0;
    // The node overlays of the renderer are children of; its lifetime is the target's.
    virtual QGraphicsObject* targetNode() = 0;

    // The drawing changed: the image is brought up to date at the next paint.
    virtual void markImageStale() = 0;
    // A progressive paint of these features begins, a slice is painted, it ends.
    virtual void beginProgressiveImage(const QList<Feature*>& features) = 0;
    virtual void progressiveSliceStarting() = 0;
    virtual void progressiveSliceReady(const QList<QGraphicsItem*>& items) = 0;
    virtual void endProgressiveImage() = 0;

    // The tooltip text of one of its features; none where the target shows no tooltips.
    virtual QString getFormattedStringFromFeature(const Feature* feature) const
    {
        (void)feature;
        return {};
    }
};
