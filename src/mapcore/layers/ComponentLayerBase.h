#pragma once

#include "mapcore/layers/MapLayer.h"

// The widget's topmost overlay layer as the map core knows it: an untiled
// layer with its own node, no tile source and the label "ComponentLayer".
// The base map layers extend it with the scale bar, copyright and tooltip
// overlays and register their kind with MapContainer::setComponentLayerCreator.
class ComponentLayerBase : public MapLayer {
    Q_OBJECT
public:
    static inline const QString LABEL = QStringLiteral("ComponentLayer");

    explicit ComponentLayerBase(IMapView* view) : MapLayer(view) {}

    QGraphicsItem* getMapSprite() override { return this; }
    IMapProvider* getMapProvider() override { return nullptr; }
    QString getLabel() const override { return LABEL; }
    void setExtent(const MapExtent&) override {}
    void setNoCachedTileLayers() override {}
};
