/*
 * Finds a node's surface by casting, first to a surface owner, then to a geometry whose graphics
 * may be one; otherwise null.
 */
#include "mapcore/SurfaceLookup.h"

#include "mapcore/DrawingSurface.h"
#include "mapcore/Geometry.h"
#include "mapcore/ISurfaceOwner.h"

const DrawingSurface* SurfaceLookup::of(const QGraphicsItem* item)
{
    if (const auto* owner = dynamic_cast<const ISurfaceOwner*>(item))
        return &owner->graphics();
    if (const auto* geometry = dynamic_cast<const Geometry*>(item))
        return dynamic_cast<const DrawingSurface*>(geometry->graphics());
    return nullptr;
}
