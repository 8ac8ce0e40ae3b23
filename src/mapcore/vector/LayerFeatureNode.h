#pragma once

#include <QGraphicsItem>

#include <functional>

// The node a vector layer holds its features under. It never moves within the
// layer and draws nothing (the layer's image does): it only keeps the
// thousands of features one level down, so that the scene's per-move and
// per-frame passes over the layer's children, while a pan moves the layer, see
// this one node instead of every feature.
class LayerFeatureNode : public QGraphicsItem {
public:
    explicit LayerFeatureNode(QGraphicsItem* layer);

    // Told when a node joins or leaves it; cleared before the layer goes.
    void setChildrenListener(std::function<void()> listener) { m_childrenListener = std::move(listener); }

    QRectF boundingRect() const override { return QRectF(); }
    QPainterPath shape() const override { return QPainterPath(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    std::function<void()> m_childrenListener;
};
