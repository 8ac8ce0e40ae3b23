/*
 * Adds a hold query and a double-click zoom to the mouse pan of PanMapTool. A press starts a
 * single-shot timer and notes where the pointer was; moving too far from there or releasing stops
 * the timer, otherwise its end sends the info event through dispatchInfoTap(). A listener that
 * prevents that event's default makes onLongClick() end the press early.
 */
#include "mapcore/tools/AllInOneTool.h"

#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/view/MapInputEvent.h"

#include <QLineF>

AllInOneTool::AllInOneTool(ToolManager* toolManager, QObject* parent) : PanMapTool(toolManager, parent)
{
    m_timer.setSingleShot(true);
}

void AllInOneTool::addListeners()
{
    PanMapTool::addListeners();
    MapContainer* container = inputContainer();
    if (!container)
        return;
    container->addEventListener(MapInputEvent::DOUBLE_CLICK, this, &AllInOneTool::onDoubleClick);
    // A new delay takes effect from the next activation.
    m_timer.stop();
    m_timer.setInterval(static_cast<int>(INFO_TAP_DELAY));
    // The unique connection keeps a repeated activation from sending the query twice for one hold.
    connect(&m_timer, &QTimer::timeout, this, &AllInOneTool::onTimerComplete, Qt::UniqueConnection);
    container->addEventListener(MapEvent::ON_CLICK_MAP_INFO, this, &AllInOneTool::onLongClick);
}

void AllInOneTool::removeListeners()
{
    PanMapTool::removeListeners();
    if (MapContainer* container = inputContainer()) {
        container->removeEventListener(MapInputEvent::DOUBLE_CLICK, this, &AllInOneTool::onDoubleClick);
        container->removeEventListener(MapEvent::ON_CLICK_MAP_INFO, this, &AllInOneTool::onLongClick);
    }
    // Done even without a container, so that a hold under way cannot fire after deactivation.
    disconnect(&m_timer, &QTimer::timeout, this, &AllInOneTool::onTimerComplete);
    resetHold();
}

void AllInOneTool::mousePressed(MapInputEvent& event)
{
    PanMapTool::mousePressed(event);
    m_timer.start();
    MapContainer* container = inputContainer();
    // Press and drag read the position in the same way, so that the distance in mouseDragged()
    // compares like with like.
    m_infoTapTimerPosition = container ? container->pointerPosition().value_or(event.localPos) : event.localPos;
}

void AllInOneTool::mouseDragged(MapInputEvent& event)
{
    MapContainer* container = inputContainer();
    const QPointF p = container ? container->pointerPosition().value_or(event.localPos) : event.localPos;
    // At 20 pixels from the press the hold goes on, at 31 it ends; the emptied position then lets
    // the later moves through to the pan.
    if (m_infoTapTimerPosition && QLineF(*m_infoTapTimerPosition, p).length() > INFO_TAP_MAX_DISTANCE) {
        // This move is not passed on: the next step includes its movement.
        resetHold();
        return;
    }
    PanMapTool::mouseDragged(event);
}

void AllInOneTool::mouseReleased(MapInputEvent* event, bool cancelled)
{
    PanMapTool::mouseReleased(event, cancelled);
    m_timer.stop();
}

void AllInOneTool::resetHold()
{
    m_infoTapTimerPosition.reset();
    m_timer.stop();
}

void AllInOneTool::onTimerComplete()
{
    dispatchInfoTap(m_infoTapTimerPosition, INFO_TAP_DELAY);
}

void AllInOneTool::onLongClick(MapEvent& event)
{
    if (!event.isDefaultPrevented())
        return;
    resetHold();
    // The pan under way is applied from the pointer; the later button-up is not handled.
    mouseReleased(nullptr);
}

void AllInOneTool::onDoubleClick(MapInputEvent& event)
{
    const QPointF p = inputContainer() ? inputContainer()->pointerPosition().value_or(event.localPos) : event.localPos;
    zoomBy(event.shiftKey() ? -1 : 1, p);
}
