#pragma once

#include "mapcore/render/DrawingSurface.h"
#include "mapcore/render/ISurfaceOwner.h"

#include <QGraphicsObject>

// A display node with its own drawing surface: its bounds and pointer shape are
// what it has drawn, and painting replays the drawing. Inside a vector layer the
// layer draws it into its image instead (the node then has no contents of its own
// to paint, but keeps its shape for pointer input and hit tests).
class SurfaceItem : public QGraphicsObject, public ISurfaceOwner {
    Q_OBJECT
public:
    explicit SurfaceItem(QGraphicsItem* parent = nullptr);

    DrawingSurface& graphics() { return m_graphics; }
    const DrawingSurface& graphics() const override { return m_graphics; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // Shown or hidden: images drawn from the surfaces look again.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    DrawingSurface m_graphics;
};
