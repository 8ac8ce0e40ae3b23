#pragma once

class DrawingSurface;
class QGraphicsItem;

// The drawing surface a display node draws through, if any: a surface item's, or
// the one a renderer gave a geometry.
class SurfaceLookup {
public:
    static const DrawingSurface* of(const QGraphicsItem* item);
};
