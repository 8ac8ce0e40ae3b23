#include "mapcore/tools/LongPressTool.h"

#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapInputEvent.h"
#include "mapcore/layers/ToolTipEvent.h"
#include "protocol/events/EventBroker.h"

#include <QLineF>

#include <stdexcept>

LongPressTool::LongPressTool(ToolManager* toolManager, QObject* parent) : Tool(toolManager, parent)
{
    createTimer(m_pressDelay);
}

LongPressTool::~LongPressTool() = default;

void LongPressTool::createTimer(int delay)
{
    m_timer = std::make_unique<QTimer>();
    m_timer->setSingleShot(true);
    m_timer->setInterval(delay);
    connect(m_timer.get(), &QTimer::timeout, this, &LongPressTool::onTimerComplete);
}

void LongPressTool::setPressDelay(int delay)
{
    if (delay != m_pressDelay)
        createTimer(delay);
    m_pressDelay = delay;
}

QString LongPressTool::getEventType() const
{
    throw std::logic_error("getEventType() must be implemented in subclasses");
}

void LongPressTool::addListeners()
{
    if (MapContainer* container = inputContainer())
        container->addEventListener(MapInputEvent::TOUCH_BEGIN, this, &LongPressTool::onTouchBegin);
    connect(m_timer.get(), &QTimer::timeout, this, &LongPressTool::onTimerComplete, Qt::UniqueConnection);
}

void LongPressTool::removeListeners()
{
    if (MapContainer* container = inputContainer()) {
        container->removeEventListener(MapInputEvent::TOUCH_BEGIN, this, &LongPressTool::onTouchBegin);
        container->removeEventListener(MapInputEvent::TOUCH_MOVE, this, &LongPressTool::onTouchMove);
        container->removeEventListener(MapInputEvent::TOUCH_END, this, &LongPressTool::onTouchEnd);
        container->removeEventListener(MapInputEvent::MOUSE_LEAVE, this, &LongPressTool::onTouchEnd);
    }
    disconnect(m_timer.get(), &QTimer::timeout, this, &LongPressTool::onTimerComplete);
}

void LongPressTool::onTouchBegin(MapInputEvent& touch)
{
    MapContainer* container = inputContainer();
    if (!touch.isPrimaryTouchPoint || !container)
        return;
    m_originDragPointView = container->pointerPosition().value_or(touch.localPos);
    m_originMovePointSystem = container->convertViewToSys(m_originDragPointView);
    m_timer->start();
    container->addEventListener(MapInputEvent::TOUCH_END, this, &LongPressTool::onTouchEnd);
    container->addEventListener(MapInputEvent::MOUSE_LEAVE, this, &LongPressTool::onTouchEnd);
    container->addEventListener(MapInputEvent::TOUCH_MOVE, this, &LongPressTool::onTouchMove);
    ToolTipEvent hide(ToolTipEvent::HIDE_TOOLTIP_LAYER);
    EventBroker::broadcast(hide);
}

void LongPressTool::onTouchMove(MapInputEvent& touch)
{
    MapContainer* container = inputContainer();
    if (!touch.isPrimaryTouchPoint || !container || !m_originDragPointView)
        return;
    const QPointF pointer = container->pointerPosition().value_or(touch.localPos);
    if (QLineF(*m_originDragPointView, pointer).length() > m_panDeltaMax)
        m_timer->stop();
}

void LongPressTool::onTouchEnd(MapInputEvent& event)
{
    if (event.isTouch() && !event.isPrimaryTouchPoint)
        return;
    ToolTipEvent show(ToolTipEvent::SHOW_TOOLTIP_LAYER);
    EventBroker::broadcast(show);
    m_timer->stop();
    if (MapContainer* container = inputContainer()) {
        container->removeEventListener(MapInputEvent::TOUCH_END, this, &LongPressTool::onTouchEnd);
        container->removeEventListener(MapInputEvent::MOUSE_LEAVE, this, &LongPressTool::onTouchEnd);
        container->removeEventListener(MapInputEvent::TOUCH_MOVE, this, &LongPressTool::onTouchMove);
    }
}

void LongPressTool::onTimerComplete()
{
    // What a hold stands for is already raised by the navigation tool: the
    // hold just ends here.
    m_timer->stop();
}
