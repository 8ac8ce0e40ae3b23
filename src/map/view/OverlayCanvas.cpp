/*
 * An empty group item with a settable size, whose destructor spares the children flagged, through
 * their item data, as owned elsewhere.
 */
#include "map/view/OverlayCanvas.h"

#include <QGraphicsScene>

namespace {
constexpr int NOT_OWNED_KEY = 0x4f43;
}

OverlayCanvas::OverlayCanvas(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
    setFlag(ItemHasNoContents);
}

// Runs before QGraphicsItem's destructor, which deletes the remaining children. Detaching alone
// would leave a flagged child in the scene as a top-level item, so it is removed from there too;
// its owner must delete it.
OverlayCanvas::~OverlayCanvas()
{
    const auto children = childItems();
    for (QGraphicsItem* child : children) {
        if (!isNotOwned(child))
            continue;
        child->setParentItem(nullptr);
        if (child->scene())
            child->scene()->removeItem(child);
    }
}

void OverlayCanvas::setSize(double width, double height)
{
    if (width == m_width && height == m_height)
        return;
    prepareGeometryChange();
    m_width = width;
    m_height = height;
    emit resized();
}

void OverlayCanvas::setNotOwned(QGraphicsItem* child, bool notOwned)
{
    if (child)
        child->setData(NOT_OWNED_KEY, notOwned);
}

bool OverlayCanvas::isNotOwned(const QGraphicsItem* child)
{
    return child && child->data(NOT_OWNED_KEY).toBool();
}

QRectF OverlayCanvas::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

void OverlayCanvas::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}
