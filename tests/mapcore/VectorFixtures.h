/*
 * Provides a vector layer that keeps its features in a plain list and logs paints and
 * modifications, plus a one-path drawing surface and a helper for point lists. Adding a feature
 * links it to the layer and announces it on the map; removing it undoes the scene link and drops
 * its edition features. The layer itself renders nothing, so tests read its public fields.
 */
#pragma once

// A vector layer and a selection of the tests' own, standing in for the
// vector layers and the selection manager of the vector model.

#include "mapcore/vector/Feature.h"
#include "mapcore/vector/FeatureEvent.h"
#include "mapcore/vector/IDrawVectorLayer.h"
#include "mapcore/render/IDrawingSurface.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapLayer.h"
#include "mapcore/vector/VectorLayerEventType.h"

#include <QPainter>
#include <QStringList>

class FakeVectorLayer : public MapLayer, public IDrawVectorLayer {
public:
    explicit FakeVectorLayer(MapContainer* container, const QString& id = QStringLiteral("vector"))
        : MapLayer(container)
    {
        setId(id);
        if (container)
            setParentItem(container);
    }

    QGraphicsItem* getMapSprite() override { return this; }
    IMapProvider* getMapProvider() override { return nullptr; }
    QString getLabel() const override { return QStringLiteral("FakeVectorLayer"); }
    void setExtent(const MapExtent&) override {}
    void setNoCachedTileLayers() override {}

    // A full paint, called without a list, raises paints alone; a partial one also adds its
    // features to painted.
    void paint(const std::optional<QList<Feature*>>& list = std::nullopt) override
    {
        ++paints;
        if (list)
            painted += *list;
    }
    void addFeature(Feature* feature) override
    {
        features.append(feature);
        // A parent layer set earlier is kept.
        if (!feature->getParentLayer())
            feature->setParentLayerReference(this);
        feature->setParentItem(this);
        // The event goes out last, when the feature is already in the list and has its parents, so
        // a listener sees the finished state. A layer without container sends none.
        if (MapContainer* container = mapContainer()) {
            FeatureEvent event(FeatureEvent::ON_FEATURE_ADDED, feature);
            container->dispatchEvent(event);
        }
    }
    void removeFeature(Feature* feature, bool notify = true) override
    {
        if (notify)
            onModification(VectorLayerEventType::GEOMETRY);
        if (feature->hasEditionFeatures())
            feature->deleteEditionFeatures(true);
        // The scene parent is cleared only if it is still this layer: a feature that was not in
        // the list, or has since moved under another item, is left where it is.
        if (features.removeAll(feature) && feature->parentItem() == this)
            feature->setParentItem(nullptr);
    }
    void onModification(const VectorLayerEventType& type) override { modifications.append(type.value()); }
    bool mouseEnabled() const override { return mouse; }
    bool isBasicVectorLayer() const override { return basic; }
    QStringList removeAllEditionFeatures(Feature* spared = nullptr) override
    {
        QStringList guids;
        // Walks a copy, because deleting edition features may take entries out of features; the
        // contains test then skips a feature already gone before it is used.
        const QList<Feature*> all = features;
        for (Feature* f : all)
            if (f != spared && features.contains(f))
                guids += f->deleteEditionFeatures(true);
        return guids;
    }
    ShapeInformations getAllFeaturesCumulShapeInformations() override { return cumul; }

    bool isSnapLayer() const override { return snap; }
    bool isSelection() const override { return selection; }
    bool isModGeomLayer() const override { return false; }
    bool isSnappable() const override { return true; }

    QList<Feature*> features;
    QList<Feature*> painted;
    int paints = 0;
    QStringList modifications;
    bool mouse = true;
    bool basic = true;
    bool snap = false;
    bool selection = false;
    ShapeInformations cumul{150, 60};
};

// A drawing that is one filled path.
class PathSurface : public IDrawingSurface {
public:
    explicit PathSurface(const QPainterPath& p = {}) : path(p) {}
    void clear() override { path = QPainterPath(); }
    bool isEmpty() const override { return path.isEmpty(); }
    QRectF boundingRect() const override { return path.boundingRect(); }
    QPainterPath shape() const override { return path; }
    void replay(QPainter* painter) const override { painter->fillPath(path, Qt::red); }
    QPainterPath path;
};

// Points from coordinate pairs.
inline PointList pts(std::initializer_list<std::pair<double, double>> coordinates)
{
    PointList list;
    for (const auto& [x, y] : coordinates)
        list.append(Point::create(x, y));
    return list;
}
