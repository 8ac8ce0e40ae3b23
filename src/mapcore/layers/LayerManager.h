#pragma once

#include "mapcore/layers/IMapLayer.h"

#include <QList>
#include <QString>
#include <QStringList>

class IMapView;

// The ordered layer list of one map widget, newest first; places each layer's
// node in the widget and answers the drawing and snapping queries.
class LayerManager {
public:
    explicit LayerManager(IMapView* view);

    IMapLayer* selectedLayer() const { return m_selected; }
    // Announces "layerSelected" on the widget when the layer changes.
    void setSelectedLayer(IMapLayer* layer);
    void selectLayerById(const QString& id);

    const QList<IMapLayer*>& getLayers() const { return m_layers; }
    bool isEmpty() const { return m_layers.isEmpty(); }
    IMapLayer* getLayerById(const QString& id) const;

    void addLayerAt(IMapLayer* layer, const QString& position = QStringLiteral("TOP"));
    // Destroys the layer and takes its node out of the widget.
    bool removeLayerById(const QString& id);

    QList<IMapLayer*> getSnapLayers() const;
    IMapLayer* getSelectedOrTopDrawLayer() const;
    QList<IMapLayer*> getSnappableLayers() const;
    IMapLayer* getSelectionLayer() const;
    QStringList getDrawnLayers() const;

private:
    void logStack(IMapLayer* added) const;

    IMapView* m_view;
    IMapLayer* m_selected = nullptr;
    QList<IMapLayer*> m_layers;
};
