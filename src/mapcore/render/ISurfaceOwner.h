#pragma once

class DrawingSurface;

// A display node that draws through a DrawingSurface. Pixel hit tests and the
// vector layers' images replay these surfaces rather than painting the nodes.
class ISurfaceOwner {
public:
    virtual ~ISurfaceOwner() = default;
    virtual const DrawingSurface& graphics() const = 0;
};
