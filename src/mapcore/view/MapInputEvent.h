#pragma once

#include "protocol/events/Event.h"

#include <QPointF>
#include <QString>
#include <Qt>

class QGraphicsItem;

// Pointer and touch input of the map widget, relayed to its listeners so that
// tools can take it by priority. Positions are widget pixels. Bubbles, as the
// platform's pointer events do; listeners cannot prevent it.
class MapInputEvent : public Event {
public:
    static inline const QString MOUSE_DOWN = QStringLiteral("mouseDown");
    static inline const QString MOUSE_MOVE = QStringLiteral("mouseMove");
    static inline const QString MOUSE_UP = QStringLiteral("mouseUp");
    // The pointer left the widget.
    static inline const QString ROLL_OUT = QStringLiteral("rollOut");
    // After the second release of a double click or a double tap.
    static inline const QString DOUBLE_CLICK = QStringLiteral("doubleClick");
    static inline const QString MOUSE_WHEEL = QStringLiteral("mouseWheel");
    // The pointer left the window that shows the widget.
    static inline const QString MOUSE_LEAVE = QStringLiteral("mouseLeave");
    static inline const QString TOUCH_BEGIN = QStringLiteral("touchBegin");
    static inline const QString TOUCH_MOVE = QStringLiteral("touchMove");
    static inline const QString TOUCH_END = QStringLiteral("touchEnd");
    // A touch point moved out of the widget.
    static inline const QString TOUCH_ROLL_OUT = QStringLiteral("touchRollOut");

    MapInputEvent(const QString& type, const QPointF& localPos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        : Event(type, true, false), localPos(localPos), modifiers(modifiers)
    {
    }

    std::unique_ptr<Event> clone() const override { return std::make_unique<MapInputEvent>(*this); }

    bool isTouch() const
    {
        return type() == TOUCH_BEGIN || type() == TOUCH_MOVE || type() == TOUCH_END || type() == TOUCH_ROLL_OUT;
    }
    bool shiftKey() const { return modifiers.testFlag(Qt::ShiftModifier); }

    QPointF localPos;
    Qt::KeyboardModifiers modifiers;
    // Touch events: the platform's id of the point, and whether it is the
    // primary point (the first one down while no other was).
    int touchPointId = -1;
    bool isPrimaryTouchPoint = false;
    // Touch ends and mouse button-ups: the system took the touch away, so
    // nothing the gesture did counts (no pan applied, no tap).
    bool cancelled = false;
    // Wheel: lines to scroll, 3 for one notch, positive away from the user.
    int delta = 0;
    // Roll-outs: the topmost item outside the widget now under the pointer, or none.
    QGraphicsItem* relatedObject = nullptr;
};
