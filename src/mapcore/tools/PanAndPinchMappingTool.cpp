#include "mapcore/tools/PanAndPinchMappingTool.h"

#include "mapcore/layers/IVYServerImageLayer.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/view/MapInputEvent.h"
#include "mapcore/layers/MapLayer.h"

#include <QDateTime>
#include <QGraphicsItem>
#include <QLineF>

#include <cmath>

namespace {
// A touch that rolls onto a map widget, or onto something inside one (the
// server image), has not left the map.
bool isOnMap(QGraphicsItem* item)
{
    for (QGraphicsItem* i = item; i; i = i->parentItem())
        if (dynamic_cast<MapContainer*>(i->toGraphicsObject()))
            return true;
    return false;
}
}

PanAndPinchMappingTool::PanAndPinchMappingTool(ToolManager* toolManager, QObject* parent)
    : PanTouchMapTool(toolManager, parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(static_cast<int>(INFO_TAP_DELAY));
}

void PanAndPinchMappingTool::addListeners()
{
    // The base's own touch begin is not kept: touch begins are handled here.
    enableTouchInput();
    MapLayer::TRANSITION_DURATION = 0;
    MapContainer* container = inputContainer();
    if (!container)
        return;
    container->addEventListener(MapInputEvent::DOUBLE_CLICK, this, &PanAndPinchMappingTool::onDoubleClick);
    container->addEventListener(MapInputEvent::TOUCH_BEGIN, this, &PanAndPinchMappingTool::onTouchBegin,
                                PRIORITY_TOUCH_BEGIN);
    container->addEventListener(MapInputEvent::TOUCH_END, this, &PanAndPinchMappingTool::onTouchEnd,
                                PRIORITY_TOUCH_ID_REMOVAL);
    container->addEventListener(MapInputEvent::TOUCH_ROLL_OUT, this, &PanAndPinchMappingTool::onTouchRollOut);
    container->addEventListener(MapEvent::ON_CLICK_MAP_INFO, this, &PanAndPinchMappingTool::onLongClick);
    connect(&m_timer, &QTimer::timeout, this, &PanAndPinchMappingTool::onTimerComplete, Qt::UniqueConnection);
}

void PanAndPinchMappingTool::removeListeners()
{
    // A gesture under way ends here without a word; a pinch gives back the
    // widget's snapping, and no finger stays counted as down.
    if (MapContainer* container = inputContainer(); container && m_touches.size() > 1)
        container->setForceExtent(m_forceExtentMemory);
    PanTouchMapTool::removeListeners();
    disconnect(&m_timer, &QTimer::timeout, this, &PanAndPinchMappingTool::onTimerComplete);
    m_timer.stop();
    m_infoTapTimer = -1;
    m_infoTapID = -1;
    m_infoTapTimerPosition.reset();
    m_touches.clear();
    m_pinchPoints.clear();
    m_pinchOrigDistance = -1;
}

void PanAndPinchMappingTool::onTouchBegin(MapInputEvent& touch)
{
    MapContainer* container = inputContainer();
    if (!container)
        return;
    if (m_touches.size() <= 1)
        m_forceExtentMemory = container->forceExtent();

    const QPointF p = touch.localPos;
    const int id = touch.touchPointId;
    bool holdBegan = false;
    if (!m_touches.contains(id)) {
        m_touches.append(id);
        if (m_touches.size() == 1) {
            m_infoTapTimerPosition = p;
            m_infoTapTimer = QDateTime::currentMSecsSinceEpoch();
            m_infoTapID = id;
            holdBegan = true;
        } else {
            resetInfoTap();
        }
    } else {
        resetInfoTap();
    }
    startFrameCounter();

    if (m_touches.size() == 1) {
        if (holdBegan) {
            m_timer.start();
            container->addEventListener(MapInputEvent::TOUCH_MOVE, this, &PanAndPinchMappingTool::onInfoTapMove,
                                        PRIORITY_HOLD_DISTANCE);
        }
        mousePressed(touch, false);
        listenFrameStep();
        container->addEventListener(MapInputEvent::TOUCH_END, this, &PanAndPinchMappingTool::mouseReleasedProxy,
                                    PRIORITY_RELEASE);
        container->addEventListener(MapInputEvent::MOUSE_LEAVE, this, &PanAndPinchMappingTool::mouseReleasedProxy);
        return;
    }

    resetInfoTap();
    // The extent is not snapped to the layers' levels during the pinch.
    container->setForceExtent(false);
    // A pan already shown is dropped: the extent has not changed.
    mouseReleased(&touch, true);
    container->removeEventListener(MapInputEvent::TOUCH_END, this, &PanAndPinchMappingTool::mouseReleasedProxy);
    container->removeEventListener(MapInputEvent::MOUSE_LEAVE, this, &PanAndPinchMappingTool::mouseReleasedProxy);
    container->addEventListener(MapInputEvent::TOUCH_MOVE, this, &PanAndPinchMappingTool::onMultiTouchMove,
                                PRIORITY_PINCH_MOVE);
    container->addEventListener(MapInputEvent::TOUCH_END, this, &PanAndPinchMappingTool::onMultiTouchEnd,
                                PRIORITY_PINCH_END);
}

void PanAndPinchMappingTool::onEnterFrameMove(Event&)
{
    if (const std::optional<QPointF> q = getMousePosition())
        onMouseDragged(q->x(), q->y());
}

void PanAndPinchMappingTool::mouseReleasedProxy(MapInputEvent& event)
{
    // A touch that rolled out of the map was released then.
    if (event.isTouch() && !m_touches.contains(event.touchPointId))
        return;
    resetInfoTap();
    if (!m_pinchPoints.isEmpty())
        return;
    mouseReleased(event.isTouch() ? &event : nullptr, event.cancelled);
}

void PanAndPinchMappingTool::removeTouchId(int id)
{
    m_touches.removeOne(id);
    if (m_touches.isEmpty())
        stopFrameCounter();
}

void PanAndPinchMappingTool::onTouchEnd(MapInputEvent& touch)
{
    removeTouchId(touch.touchPointId);
}

void PanAndPinchMappingTool::onTouchRollOut(MapInputEvent& touch)
{
    if (isOnMap(touch.relatedObject))
        return;
    if (!m_touches.contains(touch.touchPointId))
        return;
    // The release runs while the id is still known, then the finger is forgotten.
    mouseReleasedProxy(touch);
    removeTouchId(touch.touchPointId);
}

void PanAndPinchMappingTool::onMultiTouchMove(MapInputEvent& touch)
{
    const QPointF p = touch.localPos;
    bool found = false;
    for (PinchPoint& point : m_pinchPoints)
        if (point.pointId == touch.touchPointId) {
            point.point = p;
            found = true;
            break;
        }
    if (!found)
        m_pinchPoints.append(PinchPoint(p, touch.touchPointId));

    if (m_pinchPoints.size() != 2 || !m_pinchPoints[0].point || !m_pinchPoints[1].point)
        return;
    // At most one step per frame.
    if (m_lastMultiMoveTick == m_tick)
        return;
    m_lastMultiMoveTick = m_tick;

    const QPointF a = *m_pinchPoints[0].point;
    const QPointF b = *m_pinchPoints[1].point;
    const double d = QLineF(a, b).length();
    if (m_pinchOrigDistance == -1) {
        m_pinchOrigDistance = d;
        return;
    }
    // Small changes add up until they pass the threshold; a jump is ignored
    // until the fingers come back within range.
    const double delta = std::abs(d - m_pinchOrigDistance);
    if (!(delta > THRESHOLD && delta < TOO_HIGH_THRESHOLD))
        return;
    const double step = 0.5 + delta / 260;
    const double factor = d > m_pinchOrigDistance ? step : -step;
    const QPointF centre = (a + b) / 2;

    IVYServerImageLayer::FREEZE = true;
    zoomBy(factor, centre);
    IVYServerImageLayer::FREEZE = false;
    m_pinchOrigDistance = d;
}

void PanAndPinchMappingTool::onMultiTouchEnd(MapInputEvent&)
{
    MapContainer* container = inputContainer();
    if (!container)
        return;
    container->removeEventListener(MapInputEvent::TOUCH_MOVE, this, &PanAndPinchMappingTool::onMultiTouchMove);
    container->removeEventListener(MapInputEvent::TOUCH_END, this, &PanAndPinchMappingTool::onMultiTouchEnd);
    m_pinchPoints.clear();
    m_pinchOrigDistance = -1;
    container->setForceExtent(m_forceExtentMemory);
    // The final extent, snapped again and no longer frozen, reaches every layer.
    container->resetExtent();
    Event end(MULTI_TOUCH_END);
    container->dispatchEvent(end);
}

void PanAndPinchMappingTool::onInfoTapMove(MapInputEvent& touch)
{
    if (touch.touchPointId != m_infoTapID || !m_infoTapTimerPosition)
        return;
    if (QLineF(*m_infoTapTimerPosition, touch.localPos).length() > INFO_TAP_MAX_DISTANCE)
        resetInfoTap();
}

void PanAndPinchMappingTool::resetInfoTap()
{
    m_infoTapTimer = -1;
    m_infoTapID = -1;
    m_infoTapTimerPosition.reset();
    m_timer.stop();
    if (MapContainer* container = inputContainer())
        container->removeEventListener(MapInputEvent::TOUCH_MOVE, this, &PanAndPinchMappingTool::onInfoTapMove);
}

void PanAndPinchMappingTool::onTimerComplete()
{
    dispatchInfoTap(m_infoTapTimerPosition, INFO_TAP_DELAY);
}

void PanAndPinchMappingTool::onLongClick(MapEvent& event)
{
    // Only a hold that an earlier listener took ends the press here.
    if (!event.isDefaultPrevented())
        return;
    resetInfoTap();
    mouseReleased(nullptr);
}

void PanAndPinchMappingTool::onDoubleClick(MapInputEvent& event)
{
    zoomBy(1, event.localPos);
}
