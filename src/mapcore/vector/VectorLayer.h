#pragma once

#include "mapcore/render/IRenderTarget.h"
#include "mapcore/vector/IVectorLayer.h"
#include "mapcore/render/LayerImage.h"
#include "mapcore/layers/MapLayer.h"
#include "mapcore/vector/PointReference.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Event;
class Feature;
class LayerFeatureNode;
class LayerImageNode;
class IRenderer;
class MapEvent;
class MapTypeOptions;

// Base of every vector layer: a map layer with a renderer, a feature list and
// the guids of the features deleted from it. Its features are display children
// of its feature node (LayerFeatureNode), itself a child of the layer; the layer
// paints from an image of their drawing (LayerImage), which moves with the layer
// during a pan.
class VectorLayer : public MapLayer, public virtual IVectorLayer, public IRenderTarget {
    Q_OBJECT
public:
    static inline const QString DEFAULT_NAME = QStringLiteral("Aucun nom");
    static inline const QString NO_RENDERER = QStringLiteral("VectorLayer::Pas de Renderer au paint");

    // Takes the renderer named by the option "Renderer vector du layer".
    VectorLayer(IMapView* container, const MapTypeOptions& options);
    ~VectorLayer() override;

    IRenderer* renderer() const { return m_renderer.get(); }
    void setRenderer(const QString& name);
    void setLayerName(const QString& name) { m_name = name; }

    // The layer contract.
    QGraphicsItem* getMapSprite() override { return this; }
    // The features are children of a node of the layer that stays at its origin.
    QGraphicsItem* getFeatureNode() override;
    QGraphicsObject* targetNode() override { return this; }
    IMapProvider* getMapProvider() override { return nullptr; }
    QString getLabel() const override { return m_name; }
    void setExtent(const MapExtent&) override {}
    void setNoCachedTileLayers() override {}
    // Visible, then painted.
    void show() override;
    void destroy() override;

    // The widget's envelope with the renderer's buffer, in map units.
    QRectF getContainerEnvelope() const;
    // The live list, in the order added, vertex handles included.
    const QList<Feature*>& getFeatures() const override;
    // Those whose envelope meets the container envelope, in list order.
    QList<Feature*> getFeaturesInExtent() const override;
    QList<Feature*> getNonEditionFeatures(bool visibleOnly = true) const;
    // The visible features whose drawing overlaps the shape (accuracy 5), or,
    // through their handles, once per handle that does.
    QList<Feature*> getIntersectingFeatures(QGraphicsItem* shape, bool throughEditionFeatures = false);
    // The pixel vertices within the shape's bounds, of the visible features the shape touches.
    QList<PointReference> getIntersectingPoints(QGraphicsItem* shape);

    const QStringList& deleteFeaturesReferences() const { return m_deleted; }
    bool hasDeletedFeatureReference(const QString& guid) const { return m_deletedGuids.contains(guid); }
    void addDeletedFeatureReference(const QString& guid);
    void removeDeletedFeatureReference(const QString& guid);

    // Overridable steps; empty at this level but for paint's renderer check.
    virtual void onMapPanned(MapEvent& event);
    virtual void onMapStopPanning(MapEvent& event);
    virtual void onMapZoomed(MapEvent& event);
    void addFeature(Feature* feature) override;
    void removeFeature(Feature* feature, bool notify = true) override;
    void onModification(const VectorLayerEventType& type) override;
    void paint(const std::optional<QList<Feature*>>& features = std::nullopt) override;
    virtual void onRenderFinished(Event& event);

    bool mouseEnabled() const override;
    bool isBasicVectorLayer() const override { return false; }
    QStringList removeAllEditionFeatures(Feature* spared = nullptr) override;
    ShapeInformations getAllFeaturesCumulShapeInformations() override;

    // The image the layer paints from, brought up to date for the current view.
    const LayerImage& layerImage();
    // The worker still paints the last slices of a progressive paint.
    bool isImageFinishing() const { return m_image.isFinishing(); }
    // The drawing changed: the image is brought up to date at the next paint.
    void markImageStale() override;
    // Renderers: a progressive paint of these features begins, a slice is painted, it ends.
    void beginProgressiveImage(const QList<Feature*>& features) override;
    void progressiveSliceStarting() override;
    void progressiveSliceReady(const QList<QGraphicsItem*>& items) override;
    void endProgressiveImage() override;

    // The layer's own opacity, also while a pan lends the node's to its image.
    double opacity() const override;
    // Moved off its rest position, the layer shows its image through its image
    // node and the scene passes over its features (see LayerImageNode).
    bool isShowingImageNode() const { return m_panMode; }

    QRectF boundingRect() const override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Draws the image, brought up to date when stale, placed for the current view.
    void paintImage(QPainter* painter);
    // The image node was deleted by the map's display (the map goes mid-pan).
    void imageNodeGone();

protected:
    // The view the image is drawn for, and the area it covers, in layer coordinates.
    LayerImage::Frame currentFrame() const;
    QRectF imageRect() const;
    void updateImageTarget();

    // The feature list, at a cost that does not grow with it: appended, taken
    // out once (the first occurrence; false when it is not listed), looked up.
    void listFeature(Feature* feature);
    bool unlistFeature(Feature* feature);
    bool isListed(const Feature* feature) const { return m_listed.contains(feature); }
    // Empties the deleted references; their guids.
    QStringList takeDeletedFeatureReferences();
    // Grows whenever the features or their drawing change (paints, children added or removed).
    quint64 drawingChanges() const { return m_drawingChanges; }

    bool m_mouseEnabled = false;

private:
    void listenToRenderer();
    // A node joined or left the layer, or its feature node.
    void noteChildrenChange();
    void setPanMode(bool on);
    // A node under the layer that draws something of its own, outside the image.
    bool hasSelfDrawingNode() const;
    // The image changed where it is shown: the layer, or its node during a pan.
    void markShown();

    // Removals from within the list are only marked (m_unlisting) and carried
    // out together at the next read of it: removing many features one by one
    // costs one pass over the list, not one each.
    void applyUnlisting() const;

    mutable QList<Feature*> m_features;
    // How many times each feature is in the list.
    QHash<const Feature*, int> m_listed;
    // Occurrences still in m_features but removed: the first ones of each feature.
    mutable QHash<const Feature*, int> m_unlisting;
    QStringList m_deleted;
    QSet<QString> m_deletedGuids;

    std::unique_ptr<IRenderer> m_renderer;
    QString m_name = DEFAULT_NAME;
    LayerImage m_image;
    quint64 m_drawingChanges = 0;

    // A display child of the layer, deleted with it.
    LayerFeatureNode* m_featureNode = nullptr;
    std::unique_ptr<LayerImageNode> m_imageNode;
    bool m_panMode = false;
    // The opacity the layer keeps while the pan makes its node transparent.
    double m_restOpacity = 1;
    bool m_settingOwnOpacity = false;
};
