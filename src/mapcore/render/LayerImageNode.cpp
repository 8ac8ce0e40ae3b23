/*
 * Forwards its bounds and painting to the vector layer it points to; once that pointer is cleared,
 * the bounds are empty and nothing is painted.
 */
#include "mapcore/render/LayerImageNode.h"

#include "mapcore/vector/VectorLayer.h"

LayerImageNode::LayerImageNode(VectorLayer* layer) : m_layer(layer)
{
    // Presses pass through to whatever lies beneath.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

LayerImageNode::~LayerImageNode()
{
    // Deleted with the map while panned, before the layer above it.
    if (m_layer)
        m_layer->imageNodeGone();
}

QRectF LayerImageNode::boundingRect() const
{
    return m_layer ? m_layer->boundingRect() : QRectF();
}

void LayerImageNode::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_layer)
        m_layer->paintImage(painter);
}
