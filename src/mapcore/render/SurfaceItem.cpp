/*
 * Ties a drawing surface to the scene: bounds, shape and painting come from it, and its changes
 * come back through a listener.
 */
#include "mapcore/render/SurfaceItem.h"

#include <QPainter>

SurfaceItem::SurfaceItem(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    m_graphics.setChangeListener([this] {
        prepareGeometryChange();
        update();
    });
}

QRectF SurfaceItem::boundingRect() const
{
    // The scene has read the bounds: the next change must be announced again.
    const_cast<DrawingSurface&>(m_graphics).changeSeen();
    return m_graphics.boundingRect();
}

QPainterPath SurfaceItem::shape() const
{
    return m_graphics.shape();
}

void SurfaceItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    m_graphics.replay(painter);
}

QVariant SurfaceItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Qt sends this to visible children too when a parent is hidden, so each affected node reports
    // for itself.
    if (change == ItemVisibleHasChanged)
        DrawingSurface::noteDisplayChange();
    return QGraphicsObject::itemChange(change, value);
}
