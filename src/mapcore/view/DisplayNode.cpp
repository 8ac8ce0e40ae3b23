/*
 * Walks and reorders the graphics item tree for callers that hold plain items. Names live in the
 * object name for graphics objects and in an item data slot for the rest. Both reordering methods
 * keep the parent and report a change to DrawingSurface.
 */
#include "mapcore/view/DisplayNode.h"

#include "mapcore/render/DrawingSurface.h"
#include "protocol/events/EventDispatcher.h"

#include <QGraphicsObject>

namespace {
constexpr int kNameKey = 0x4e4d;
}

// The search starts at the parent, so an item that is itself a dispatcher is not its own event
// parent.
EventDispatcher* DisplayNode::eventParentOf(const QGraphicsItem* item)
{
    for (QGraphicsItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem())
        if (auto* d = dynamic_cast<EventDispatcher*>(p))
            return d;
    return nullptr;
}

QString DisplayNode::name(const QGraphicsItem* item)
{
    if (!item)
        return QString();
    if (const QGraphicsObject* o = item->toGraphicsObject(); o && !o->objectName().isEmpty())
        return o->objectName();
    return item->data(kNameKey).toString();
}

void DisplayNode::setName(QGraphicsItem* item, const QString& name)
{
    if (!item)
        return;
    if (QGraphicsObject* o = item->toGraphicsObject())
        o->setObjectName(name);
    else
        item->setData(kNameKey, name);
}

void DisplayNode::bringToFront(QGraphicsItem* item)
{
    QGraphicsItem* parent = item ? item->parentItem() : nullptr;
    // childItems() is sorted by stacking order, so the last child is already on top and needs no
    // change.
    if (!parent || parent->childItems().constLast() == item)
        return;
    // Qt stacks siblings of one Z by insertion: joining the parent again puts it last.
    item->setParentItem(nullptr);
    item->setParentItem(parent);
    // Images drawn from the nodes compare their order again.
    DrawingSurface::noteDisplayChange();
}

void DisplayNode::sendToBack(QGraphicsItem* item)
{
    QGraphicsItem* parent = item ? item->parentItem() : nullptr;
    if (!parent)
        return;
    // The first sibling met with the same Z is the lowest one, so a single stackBefore() is
    // enough; siblings of another Z keep their place.
    for (QGraphicsItem* sibling : parent->childItems())
        if (sibling != item && sibling->zValue() == item->zValue()) {
            item->stackBefore(sibling);
            DrawingSurface::noteDisplayChange();
            return;
        }
}
