/*
 * Holds its feature weakly, so feature() gives null once the feature is destroyed, and keeps one
 * copy of the pointer event that clones share.
 */
#include "mapcore/vector/FeatureEvent.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/view/PointerEvent.h"

FeatureEvent::FeatureEvent(const QString& type, Feature* feature, const PointerEvent* mouseEvent)
    : Event(type), m_feature(feature)
{
    if (mouseEvent)
        m_mouseEvent = std::make_shared<PointerEvent>(mouseEvent->type(), mouseEvent->localPos,
                                                      mouseEvent->scenePos, mouseEvent->shiftKey);
}

FeatureEvent::~FeatureEvent() = default;

Feature* FeatureEvent::feature() const
{
    return m_feature.data();
}

std::unique_ptr<Event> FeatureEvent::clone() const
{
    // Built without a pointer event, so that the next line shares the existing copy.
    auto copy = std::make_unique<FeatureEvent>(type(), m_feature.data());
    copy->m_mouseEvent = m_mouseEvent;
    return copy;
}
