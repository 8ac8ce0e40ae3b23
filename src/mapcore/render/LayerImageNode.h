#pragma once

#include <QGraphicsItem>

class VectorLayer;

// Shows a vector layer's image while the layer is moved by a pan. The layer is
// then made fully transparent, so that the scene passes over its thousands of
// feature nodes, and their bookkeeping, at every frame without hiding them; this
// node, a sibling stacked just under the layer and moved with it, draws the image
// at the layer's opacity instead. At rest it is out of the scene and the layer
// draws its image itself.
class LayerImageNode : public QGraphicsItem {
public:
    explicit LayerImageNode(VectorLayer* layer);
    ~LayerImageNode() override;

    // The layer goes first: nothing is asked of it any more.
    void detach() { m_layer = nullptr; }
    // The layer's image area changes: the scene must know before it does.
    void boundsChanging() { prepareGeometryChange(); }

    QRectF boundingRect() const override;
    // Takes no pointer: nothing to find under it.
    QPainterPath shape() const override { return QPainterPath(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    VectorLayer* m_layer;
};
