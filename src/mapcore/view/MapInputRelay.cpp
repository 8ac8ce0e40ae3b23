/*
 * Translates the mouse, wheel and touch events of the map's display node into MapInputEvents and
 * dispatches them on the view. Mouse and touch run on separate paths, each with its own press
 * state and double click rule, but both update m_pointer. Listeners run synchronously inside each
 * dispatch and may call back into the relay, for instance cancelInput(), so state is generally
 * updated before an event goes out. Touch points are tracked by id from touchBegan() to
 * touchEnded(), and cancelling sends them through touchEnded() as well.
 */
#include "mapcore/view/MapInputRelay.h"

#include "mapcore/view/IMapView.h"
#include "mapcore/view/MapInputEvent.h"

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QTouchEvent>

#include <algorithm>

// The node is fetched once and kept, so the view must already have it here, and both must outlive
// the relay's use of them.
MapInputRelay::MapInputRelay(IMapView* view) : m_view(view), m_node(view->viewNode()) {}

void MapInputRelay::setTouchPointInput(bool on)
{
    m_touchPointInput = on;
    m_node->setAcceptTouchEvents(on);
}

void MapInputRelay::onPointerLeave()
{
    // A leave brings no position of its own, so the last known one is sent, or (0, 0) before any
    // input.
    MapInputEvent event(MapInputEvent::MOUSE_LEAVE, m_pointer.value_or(QPointF()));
    m_view->dispatchEvent(event);
}

void MapInputRelay::cancelInput()
{
    cancelTouches();
    if (!m_mouseDown)
        return;
    // The platform's own button release may follow: with no press under way it is ignored.
    m_mouseDown = false;
    m_doubleClickPending = false;
    m_mouseClicks.reset();
    MapInputEvent up(MapInputEvent::MOUSE_UP, m_pointer.value_or(QPointF()));
    up.cancelled = true;
    m_view->dispatchEvent(up);
}

void MapInputRelay::onPointerHover(const QPointF& pos)
{
    m_pointer = pos;
    dispatchPointer(MapInputEvent::MOUSE_MOVE, pos, Qt::NoModifier);
}

void MapInputRelay::dispatchPointer(const QString& type, const QPointF& pos, Qt::KeyboardModifiers modifiers,
                                   QGraphicsItem* related)
{
    // The event lives on the stack: a listener that wants to keep it must clone it.
    MapInputEvent event(type, pos, modifiers);
    event.relatedObject = related;
    m_view->dispatchEvent(event);
}

QGraphicsItem* MapInputRelay::itemOutsideAt(const QPointF& scenePos) const
{
    if (!m_node->scene())
        return nullptr;
    const QList<QGraphicsItem*> items = m_node->scene()->items(scenePos);
    // The scene lists items topmost first, so the first one that is neither the node nor one of
    // its descendants is the answer.
    for (QGraphicsItem* item : items)
        if (item != m_node && !m_node->isAncestorOf(item))
            return item;
    return nullptr;
}

void MapInputRelay::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_pointer = event->pos();
    m_mouseRolledOut = false;
    m_mouseDown = true;
    m_doubleClickPending = false;
    m_mouseClicks.press(event->pos());
    dispatchPointer(MapInputEvent::MOUSE_DOWN, event->pos(), event->modifiers());
}

void MapInputRelay::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // The second press of a double click is a press of its own; the double
    // click follows its release, as the platform reports it, when the map's
    // own rule agrees.
    mousePressEvent(event);
    // A button other than the left was ignored by the press handler and must not arm a double
    // click. The flag is set after that call because the call clears it.
    if (event->isAccepted()) {
        m_doubleClickPending = true;
        m_doubleClickPos = event->pos();
    }
}

void MapInputRelay::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    m_pointer = event->pos();
    if (m_mouseDown)
        m_mouseClicks.move(event->pos());
    dispatchPointer(MapInputEvent::MOUSE_MOVE, event->pos(), event->modifiers());
    const bool inside = m_node->boundingRect().contains(event->pos());
    // One roll-out per crossing: for a node 400 wide, moves to x = 390, 410, 420, 395 and 405
    // report it at 410 and 405 only.
    if (!inside && !m_mouseRolledOut) {
        m_mouseRolledOut = true;
        dispatchPointer(MapInputEvent::ROLL_OUT, event->pos(), event->modifiers(), itemOutsideAt(event->scenePos()));
    } else if (inside) {
        m_mouseRolledOut = false;
    }
}

void MapInputRelay::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pointer = event->pos();
    // The press was cancelled: this is the platform letting go of its button.
    if (!m_mouseDown)
        return;
    m_mouseDown = false;
    // release() stands first so that it runs for every release; behind the flag, && would skip it
    // after a single click.
    const bool doubleClick = m_mouseClicks.release(event->pos()) && m_doubleClickPending;
    m_doubleClickPending = false;
    dispatchPointer(MapInputEvent::MOUSE_UP, event->pos(), event->modifiers());
    if (doubleClick)
        dispatchPointer(MapInputEvent::DOUBLE_CLICK, m_doubleClickPos, event->modifiers());
}

void MapInputRelay::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (event->orientation() != Qt::Vertical) {
        event->ignore();
        return;
    }
    event->accept();
    m_pointer = event->pos();
    // The platform counts lines, three for a notch of 120; finer wheels add up.
    constexpr int unitsPerLine = 40;
    m_wheelRemainder += event->delta();
    const int lines = m_wheelRemainder / unitsPerLine;
    // The rest is carried over with its sign. Two deltas of 30 give no line and then one, leaving
    // 20; a delta of -50 from zero gives -1 and leaves -10.
    m_wheelRemainder -= lines * unitsPerLine;
    if (lines == 0)
        return;
    MapInputEvent wheel(MapInputEvent::MOUSE_WHEEL, event->pos(), event->modifiers());
    wheel.delta = lines;
    m_view->dispatchEvent(wheel);
}

std::optional<bool> MapInputRelay::touchEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (!m_touchPointInput) {
            event->ignore();
            return false;
        }
        relayTouch(static_cast<QTouchEvent*>(event));
        event->accept();
        return true;
    default:
        return std::nullopt;
    }
}

void MapInputRelay::relayTouch(QTouchEvent* event)
{
    // Fingers still counted when a sequence begins are the ones whose end was
    // lost: they end cancelled, as on a cancel.
    if (event->type() == QEvent::TouchCancel || event->type() == QEvent::TouchBegin)
        cancelTouches();
    if (event->type() == QEvent::TouchCancel)
        return;
    // A TouchEnd needs no case of its own, since its points arrive as Released. Stationary points
    // fall to the default and send nothing.
    for (const QEventPoint& point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            touchBegan(point.id(), point.position());
            break;
        case QEventPoint::Updated:
            touchMoved(point.id(), point.position(), point.scenePosition());
            break;
        case QEventPoint::Released:
            touchEnded(point.id(), point.position(), false);
            break;
        default:
            break;
        }
    }
}

void MapInputRelay::cancelTouches()
{
    // Works on a copy of the ids because touchEnded() erases from the hash. Sorting gives a fixed
    // order, which a QHash does not.
    QList<int> ids = m_touches.keys();
    std::sort(ids.begin(), ids.end());
    for (int id : std::as_const(ids))
        touchEnded(id, m_touches.value(id).last, true);
}

void MapInputRelay::dispatchTouch(const QString& type, int id, const QPointF& pos, QGraphicsItem* related,
                                 bool cancelled)
{
    MapInputEvent event(type, pos);
    event.cancelled = cancelled;
    event.touchPointId = id;
    event.isPrimaryTouchPoint = id == m_primaryTouchId;
    event.relatedObject = related;
    m_view->dispatchEvent(event);
}

void MapInputRelay::touchBegan(int id, const QPointF& pos)
{
    if (m_touches.contains(id))
        return;
    // Only a finger that lands while no other is down becomes primary. If finger 1 lifts while 2
    // stays, a new finger 3 is not primary.
    if (m_touches.isEmpty()) {
        m_primaryTouchId = id;
        m_multiTouchSequence = false;
        m_touchTaps.press(pos);
    } else {
        m_multiTouchSequence = true;
        m_touchTaps.reset();
    }
    m_touches.insert(id, TouchPoint{pos});
    if (id == m_primaryTouchId)
        m_pointer = pos;
    dispatchTouch(MapInputEvent::TOUCH_BEGIN, id, pos);
}

void MapInputRelay::touchMoved(int id, const QPointF& pos, const QPointF& scenePos)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    it->last = pos;
    if (id == m_primaryTouchId) {
        m_pointer = pos;
        m_touchTaps.move(pos);
    }
    dispatchTouch(MapInputEvent::TOUCH_MOVE, id, pos);

    // Looked up again because a listener may have cancelled the input during the dispatch, which
    // erases the entry and invalidates the iterator.
    it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    const bool inside = m_node->boundingRect().contains(pos);
    if (!inside && !it->rolledOut) {
        it->rolledOut = true;
        dispatchTouch(MapInputEvent::TOUCH_ROLL_OUT, id, pos, itemOutsideAt(scenePos));
    } else if (inside) {
        it->rolledOut = false;
    }
}

void MapInputRelay::touchEnded(int id, const QPointF& pos, bool cancelled)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    // Erased before the dispatch, so a listener that cancels the input does not end this finger
    // twice.
    m_touches.erase(it);
    const bool doubleTap = m_touchTaps.release(pos, !cancelled && !m_multiTouchSequence);
    if (id == m_primaryTouchId)
        m_pointer = pos;
    dispatchTouch(MapInputEvent::TOUCH_END, id, pos, nullptr, cancelled);
    // Cleared only after TOUCH_END, because dispatchTouch() compares with it to mark the primary
    // point.
    if (id == m_primaryTouchId)
        m_primaryTouchId = -1;
    if (doubleTap) {
        m_touchTaps.reset();
        // Carries the touch id, but isTouch() is false for this type.
        dispatchTouch(MapInputEvent::DOUBLE_CLICK, id, pos);
    }
}
