/*
 * Builds pointer events whose type decides whether they bubble, and clones them from the same four
 * constructor values.
 */
#include "mapcore/view/PointerEvent.h"

PointerEvent::PointerEvent(const QString& type, const QPointF& local, const QPointF& scene, bool shift)
    : Event(type, type != ROLL_OVER && type != ROLL_OUT, false), localPos(local), scenePos(scene), shiftKey(shift)
{
}

std::unique_ptr<Event> PointerEvent::clone() const
{
    return std::make_unique<PointerEvent>(type(), localPos, scenePos, shiftKey);
}
