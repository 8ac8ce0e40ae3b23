/*
 * Shows an image owned elsewhere by pointer, caching its rectangle so that the scene learns of
 * size changes. Whoever alters the image must call imageChanged.
 */
#include "map/markers/MarkerBitmapElement.h"

#include <QPainter>

MarkerBitmapElement::MarkerBitmapElement(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAcceptTouchEvents(false);
}

MarkerBitmapElement::~MarkerBitmapElement() = default;

void MarkerBitmapElement::setImage(const QImage* image)
{
    m_image = image;
    imageChanged();
}

void MarkerBitmapElement::imageChanged()
{
    const QRectF bounds = m_image ? QRectF(m_image->rect()) : QRectF();
    if (bounds != m_bounds) {
        // Must come before m_bounds changes, because the scene still indexes the item by its old
        // rectangle.
        prepareGeometryChange();
        m_bounds = bounds;
    }
    update();
}

QRectF MarkerBitmapElement::boundingRect() const
{
    return m_bounds;
}

void MarkerBitmapElement::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_image && !m_image->isNull())
        painter->drawImage(QPointF(0, 0), *m_image);
}
