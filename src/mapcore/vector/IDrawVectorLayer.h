#pragma once

#include "mapcore/vector/IVectorLayer.h"

// Marks a drawing layer (drawing, selection, snap and editable layers), as
// the layer manager's drawing and snapping queries see it.
class IDrawVectorLayer : public virtual IVectorLayer {
public:
    virtual bool isSnapLayer() const = 0;
    virtual bool isSelection() const = 0;
    virtual bool isModGeomLayer() const = 0;
    virtual bool isSnappable() const = 0;
    // Switches the pointer handling of the layer's features; the tool manager
    // turns it off while a navigation or click tool is current.
    virtual void enableDisableMouseEvents(bool enable) { (void)enable; }
};
