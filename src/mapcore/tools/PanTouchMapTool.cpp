/*
 * Turns the raw touch points of one finger into a pan or a tap. A touch begin starts the frame
 * counter and the press, the press adds the move and release listeners, and the release undoes all
 * of these. There are two frame callbacks: one counts frames, the other passes the frame to
 * onEnterFrameMove(), which is empty here and left to subclasses. removeListeners() drops all
 * registrations of the tool at once, whatever stage a gesture has reached.
 */
#include "mapcore/tools/PanTouchMapTool.h"

#include "mapcore/view/FrameTicker.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapInputEvent.h"

PanTouchMapTool::PanTouchMapTool(ToolManager* toolManager, QObject* parent) : BaseMappingTool(toolManager, parent)
{
    m_panDeltaMin = DEFAULT_PAN_DELTA_MIN;
}

void PanTouchMapTool::enableTouchInput()
{
    if (MapContainer* container = inputContainer())
        container->setTouchPointInput(true);
}

void PanTouchMapTool::startFrameCounter()
{
    // Ahead of the frame step, which reads the counter.
    FrameTicker::getInstance()->addFrameListener(this, &PanTouchMapTool::onEnterFrameCount, 1);
}

void PanTouchMapTool::stopFrameCounter()
{
    FrameTicker::getInstance()->removeFrameListener(this, &PanTouchMapTool::onEnterFrameCount);
}

void PanTouchMapTool::onEnterFrameCount(Event&)
{
    ++m_tick;
}

void PanTouchMapTool::onEnterFrameMove(Event&) {}

void PanTouchMapTool::listenFrameStep()
{
    FrameTicker::getInstance()->addFrameListener(this, &PanTouchMapTool::onFrameStep);
}

void PanTouchMapTool::stopFrameStep()
{
    FrameTicker::getInstance()->removeFrameListener(this, &PanTouchMapTool::onFrameStep);
}

void PanTouchMapTool::onFrameStep(Event& frame)
{
    // The registered listener stays this method; going through the virtual call reaches a
    // subclass's override without registering it separately.
    onEnterFrameMove(frame);
}

void PanTouchMapTool::addListeners()
{
    enableTouchInput();
    if (MapContainer* container = inputContainer())
        container->addEventListener(MapInputEvent::TOUCH_BEGIN, this, &PanTouchMapTool::onTouchBeginPress);
}

void PanTouchMapTool::removeListeners()
{
    if (MapContainer* container = inputContainer()) {
        // The platform delivers no touch points once this is off.
        container->setTouchPointInput(false);
        // Dropping by owner also covers listeners that a subclass added for this same object, so
        // they need not be named here.
        container->removeEventListenersOf(this);
    }
    FrameTicker::getInstance()->removeFrameListenersOf(this);
    clearPress();
}

void PanTouchMapTool::onTouchBeginPress(MapInputEvent& touch)
{
    startFrameCounter();
    mousePressed(touch, true);
}

void PanTouchMapTool::onTouchMoveDrag(MapInputEvent& touch)
{
    mouseDragged(touch);
}

void PanTouchMapTool::onTouchRelease(MapInputEvent& touch)
{
    // MOUSE_LEAVE arrives here too. An event that is no touch is passed on as null, so the gesture
    // ends with neither a last pan step nor a tap.
    mouseReleased(touch.isTouch() ? &touch : nullptr, touch.cancelled);
    // mouseReleased() stops the frame step but not the counter, so code that calls it directly has
    // to stop the counter itself.
    stopFrameCounter();
}

void PanTouchMapTool::mousePressed(MapInputEvent& touch, bool listenToMoves)
{
    MapContainer* container = inputContainer();
    if (!container)
        return;
    // With false, the caller must deliver the moves and the release itself; the press begins
    // either way.
    if (listenToMoves) {
        container->addEventListener(MapInputEvent::TOUCH_MOVE, this, &PanTouchMapTool::onTouchMoveDrag);
        container->addEventListener(MapInputEvent::TOUCH_END, this, &PanTouchMapTool::onTouchRelease);
        container->addEventListener(MapInputEvent::TOUCH_ROLL_OUT, this, &PanTouchMapTool::onTouchRelease);
        container->addEventListener(MapInputEvent::MOUSE_LEAVE, this, &PanTouchMapTool::onTouchRelease);
    }
    beginPress(touch.localPos);
}

void PanTouchMapTool::mouseDragged(MapInputEvent& touch)
{
    onMouseDragged(touch.localPos.x(), touch.localPos.y());
}

void PanTouchMapTool::mouseReleased(MapInputEvent* touch, bool cancelled)
{
    stopFrameStep();
    if (MapContainer* container = inputContainer()) {
        container->removeEventListener(MapInputEvent::TOUCH_MOVE, this, &PanTouchMapTool::onTouchMoveDrag);
        container->removeEventListener(MapInputEvent::TOUCH_END, this, &PanTouchMapTool::onTouchRelease);
        container->removeEventListener(MapInputEvent::TOUCH_ROLL_OUT, this, &PanTouchMapTool::onTouchRelease);
        container->removeEventListener(MapInputEvent::MOUSE_LEAVE, this, &PanTouchMapTool::onTouchRelease);
    }
    // With the threshold of 15, a finger that never got farther than 10 pixels from its touch has
    // made no pan and counts as a tap; one lifted after a 40 pixel drag gets a last pan step at
    // the place where it was lifted.
    if (touch && !cancelled) {
        if (m_panning && m_actualPan)
            applyPanAt(touch->localPos);
        else if (!m_actualPan && hasClickedNoPanListener())
            dispatchClickedNoPan(touch->localPos);
    }
    endPress();
}

std::optional<QPointF> PanTouchMapTool::getMousePosition() const
{
    // Asks the manager's present widget, while the listeners stay on the one taken at activation.
    MapContainer* container = mapContainer();
    return container ? container->pointerPosition() : std::nullopt;
}
