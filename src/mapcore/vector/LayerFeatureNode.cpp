/*
 * Stays out of painting and mouse input, and calls the listener, when one is set, for each child
 * that joins or leaves the node.
 */
#include "mapcore/vector/LayerFeatureNode.h"

LayerFeatureNode::LayerFeatureNode(QGraphicsItem* layer) : QGraphicsItem(layer)
{
    setFlag(ItemHasNoContents, true);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

QVariant LayerFeatureNode::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if ((change == ItemChildAddedChange || change == ItemChildRemovedChange) && m_childrenListener)
        m_childrenListener();
    return QGraphicsItem::itemChange(change, value);
}
