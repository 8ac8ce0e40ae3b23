#pragma once

#include "mapcore/layers/MapLayer.h"

class MapEvent;

// Base of every layer that is not cut into tiles: the layer is its own node,
// has no tile source and follows the map's drags through onMapPanned.
class UntiledLayer : public MapLayer {
    Q_OBJECT
public:
    explicit UntiledLayer(MapContainer* container);
    ~UntiledLayer() override;

    QGraphicsItem* getMapSprite() override { return this; }
    IMapProvider* getMapProvider() override { return nullptr; }
    QString getLabel() const override { return m_layerLabel; }
    void setNoCachedTileLayers() override {}

    // One drag step of the map; nothing here.
    virtual void onMapPanned(MapEvent& event);

protected:
    QString m_layerLabel;
};
