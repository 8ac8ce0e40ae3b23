#pragma once

#include "mapcore/view/DoubleTapRule.h"

#include <QHash>
#include <QPointF>
#include <QString>

#include <optional>

class IMapView;
class QEvent;
class QGraphicsItem;
class QGraphicsObject;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneWheelEvent;
class QTouchEvent;

// The pointer and touch input of a map widget, relayed to the widget's
// listeners as MapInputEvents. The widget hands it the events its display
// node receives. Raw touch points flow only while touch point input is on;
// otherwise the platform turns touches into mouse events.
class MapInputRelay {
public:
    explicit MapInputRelay(IMapView* view);

    bool touchPointInput() const { return m_touchPointInput; }
    void setTouchPointInput(bool on);
    // Widget pixels; follows the mouse, or the primary touch point. None before any input.
    std::optional<QPointF> pointerPosition() const { return m_pointer; }
    void onPointerLeave();
    // Every finger down, and a press made of a touch, ends as cancelled.
    void cancelInput();
    void onPointerHover(const QPointF& pos);

    // A touch event is taken (true) or refused (false) while the touch point
    // input is off; none for any other event.
    std::optional<bool> touchEvent(QEvent* event);
    void mousePressEvent(QGraphicsSceneMouseEvent* event);
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event);
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event);
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event);
    void wheelEvent(QGraphicsSceneWheelEvent* event);

private:
    struct TouchPoint {
        QPointF last;
        bool rolledOut = false;
    };
    void relayTouch(QTouchEvent* event);
    void touchBegan(int id, const QPointF& pos);
    void touchMoved(int id, const QPointF& pos, const QPointF& scenePos);
    void touchEnded(int id, const QPointF& pos, bool cancelled);
    void cancelTouches();
    void dispatchTouch(const QString& type, int id, const QPointF& pos, QGraphicsItem* related = nullptr,
                       bool cancelled = false);
    void dispatchPointer(const QString& type, const QPointF& pos, Qt::KeyboardModifiers modifiers,
                         QGraphicsItem* related = nullptr);
    QGraphicsItem* itemOutsideAt(const QPointF& scenePos) const;

    IMapView* m_view;
    QGraphicsObject* m_node;
    bool m_touchPointInput = false;
    std::optional<QPointF> m_pointer;
    bool m_mouseRolledOut = false;
    bool m_mouseDown = false;
    // The platform called the press under way a double click.
    bool m_doubleClickPending = false;
    QPointF m_doubleClickPos;
    int m_wheelRemainder = 0;
    QHash<int, TouchPoint> m_touches;
    int m_primaryTouchId = -1;
    // Whether more than one finger took part since the last time none was down.
    bool m_multiTouchSequence = false;
    DoubleTapRule m_touchTaps;
    DoubleTapRule m_mouseClicks;
};
