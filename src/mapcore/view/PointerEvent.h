#pragma once

#include "protocol/events/Event.h"

#include <QPointF>

// The pointer entering, leaving or moving over a display node of the vector
// model. "mouseOver", "mouseOut" and "mouseMove" bubble from a geometry to its
// feature and on; "rollOver" and "rollOut" concern only the node that was
// entered or left as a whole.
class PointerEvent : public Event {
public:
    static inline const QString MOUSE_OVER = QStringLiteral("mouseOver");
    static inline const QString MOUSE_OUT = QStringLiteral("mouseOut");
    static inline const QString ROLL_OVER = QStringLiteral("rollOver");
    static inline const QString ROLL_OUT = QStringLiteral("rollOut");
    static inline const QString MOUSE_MOVE = QStringLiteral("mouseMove");

    PointerEvent(const QString& type, const QPointF& localPos, const QPointF& scenePos, bool shiftKey = false);

    // In the coordinates of the node that dispatched it / of the scene.
    QPointF localPos;
    QPointF scenePos;
    bool shiftKey = false;

    std::unique_ptr<Event> clone() const override;
};
