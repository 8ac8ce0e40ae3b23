/*
 * Finds the DrawingSurface of a scene item by its run-time type: an ISurfaceOwner's own surface
 * first, then a Geometry's, and null for a null or other item.
 */
#include "mapcore/render/SurfaceLookup.h"

#include "mapcore/render/DrawingSurface.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/render/ISurfaceOwner.h"

const DrawingSurface* SurfaceLookup::of(const QGraphicsItem* item)
{
    if (const auto* owner = dynamic_cast<const ISurfaceOwner*>(item))
        return &owner->graphics();
    if (const auto* geometry = dynamic_cast<const Geometry*>(item))
        return dynamic_cast<const DrawingSurface*>(geometry->graphics());
    return nullptr;
}
