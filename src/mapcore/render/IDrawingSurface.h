#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;

// The retained vector drawing of one display node: the renderer records into
// it, the node replays it when painted. The node asks for nothing else.
class IDrawingSurface {
public:
    virtual ~IDrawingSurface() = default;

    virtual void clear() = 0;
    virtual bool isEmpty() const = 0;
    // In the node's coordinates, strokes included.
    virtual QRectF boundingRect() const = 0;
    // What the pointer hits: the filled and stroked area.
    virtual QPainterPath shape() const = 0;
    virtual void replay(QPainter* painter) const = 0;
};
