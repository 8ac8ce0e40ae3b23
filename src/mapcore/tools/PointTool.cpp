/*
 * Adds a point at the place pressed and finishes the shape in the same call, so a press leaves
 * nothing here for the next one to continue. Pointer moves only look up the snap point.
 */
#include "mapcore/tools/PointTool.h"

#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapInputEvent.h"

PointTool::PointTool(ToolManager* toolManager, QObject* parent) : EditionTool(toolManager, parent) {}

void PointTool::addListeners()
{
    if (MapContainer* map = inputContainer()) {
        map->addEventListener(MapInputEvent::MOUSE_DOWN, this, &PointTool::onPress);
        map->addEventListener(MapInputEvent::MOUSE_MOVE, this, &PointTool::onMove);
    }
}

void PointTool::removeListeners()
{
    if (MapContainer* map = inputContainer()) {
        map->removeEventListener(MapInputEvent::MOUSE_DOWN, this, &PointTool::onPress);
        map->removeEventListener(MapInputEvent::MOUSE_MOVE, this, &PointTool::onMove);
    }
    EditionTool::removeListeners();
    finishShape();
}

void PointTool::onPress(MapInputEvent& event)
{
    if (!isDrawable())
        return;
    const std::optional<QPointF> p = toSys(event.localPos);
    if (!p)
        return;
    const std::optional<PointReference> snap = getSnapPoint(*p);
    // The snap point is cloned so that the new feature does not share its point object with the
    // snap reference.
    addPointToGeometry(snap ? snap->point->clone() : Point::create(*p), true);
    finishShape(&event);
}

void PointTool::onMove(MapInputEvent& event)
{
    // The result is not kept: a press looks up its own snap at the place pressed.
    if (const std::optional<QPointF> p = toSys(event.localPos))
        getSnapPoint(*p);
}
