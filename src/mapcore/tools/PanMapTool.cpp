/*
 * Pans the map between a mouse press and its release. While idle the tool listens only to
 * MOUSE_DOWN; the press adds the move listener and three release listeners, each move feeds the
 * drag inherited from BaseMappingTool, and whichever release comes first takes all four off again.
 * That release applies the last stretch of the pan or, if no pan took place, reports a click.
 */
#include "mapcore/tools/PanMapTool.h"

#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapInputEvent.h"
#include "mapcore/tools/ToolManager.h"

PanMapTool::PanMapTool(ToolManager* toolManager, QObject* parent) : BaseMappingTool(toolManager, parent)
{
    m_panDeltaMin = -1;
    m_passZeroMoves = true;
}

void PanMapTool::addListeners()
{
    if (MapContainer* container = inputContainer())
        container->addEventListener(MapInputEvent::MOUSE_DOWN, this, &PanMapTool::mousePressed);
}

void PanMapTool::removeListeners()
{
    if (MapContainer* container = inputContainer())
        container->removeEventListener(MapInputEvent::MOUSE_DOWN, this, &PanMapTool::mousePressed);
    // The tool can be switched off in mid-drag, when the four listeners added by the press are
    // still on the widget.
    removeDragListeners();
    clearPress();
}

void PanMapTool::removeDragListeners()
{
    MapContainer* container = inputContainer();
    if (!container)
        return;
    container->removeEventListener(MapInputEvent::MOUSE_MOVE, this, &PanMapTool::mouseDragged);
    container->removeEventListener(MapInputEvent::MOUSE_UP, this, &PanMapTool::onRelease);
    container->removeEventListener(MapInputEvent::ROLL_OUT, this, &PanMapTool::onRelease);
    container->removeEventListener(MapInputEvent::MOUSE_LEAVE, this, &PanMapTool::onRelease);
}

void PanMapTool::mousePressed(MapInputEvent& event)
{
    MapContainer* container = inputContainer();
    if (!container)
        return;
    if (m_cursorOnPan && toolManager())
        toolManager()->setCursor(m_cursorOnPan, true);
    container->addEventListener(MapInputEvent::MOUSE_MOVE, this, &PanMapTool::mouseDragged);
    container->addEventListener(MapInputEvent::MOUSE_UP, this, &PanMapTool::onRelease);
    container->addEventListener(MapInputEvent::ROLL_OUT, this, &PanMapTool::onRelease);
    container->addEventListener(MapInputEvent::MOUSE_LEAVE, this, &PanMapTool::onRelease);
    // The press takes its position from the same source as mouseDragged(), the widget's pointer
    // position with the event's as fallback, so that start and moves are measured alike.
    beginPress(container->pointerPosition().value_or(event.localPos));
}

void PanMapTool::mouseDragged(MapInputEvent& event)
{
    const QPointF p = inputContainer() ? inputContainer()->pointerPosition().value_or(event.localPos) : event.localPos;
    onMouseDragged(p.x(), p.y());
}

void PanMapTool::onRelease(MapInputEvent& event)
{
    mouseReleased(&event, event.cancelled);
}

void PanMapTool::mouseReleased(MapInputEvent* event, bool cancelled)
{
    if (defaultCursor() && toolManager())
        toolManager()->setCursor(defaultCursor(), true);
    removeDragListeners();
    MapContainer* container = inputContainer();
    // The pointer may have moved since the last MOUSE_MOVE, so the pan is applied once more where
    // it is now; without a pointer position this last step is left out.
    if (container && m_panning && m_actualPan && !cancelled) {
        if (const std::optional<QPointF> pointer = container->pointerPosition())
            applyPanAt(*pointer);
    }
    if (!m_actualPan && event && !cancelled && hasClickedNoPanListener())
        dispatchClickedNoPan(event->localPos);
    // The press is ended only after both tests above have read its flags.
    endPress();
}
