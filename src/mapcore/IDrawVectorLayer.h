#pragma once

#include "mapcore/IVectorLayer.h"

// Marks a drawing layer (drawing, selection, snap and editable layers), as
// the layer manager's drawing and snapping queries see it.
class IDrawVectorLayer : public virtual IVectorLayer {
public:
    virtual bool isSnapLayer() const = 0;
    virtual bool isSelection() const = 0;
    virtual bool isModGeomLayer() const = 0;
    virtual bool isSnappable() const = 0;
};
