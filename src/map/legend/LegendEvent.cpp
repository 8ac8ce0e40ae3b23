/*
 * Stores the optional value in the one field that the event type selects. Without a valid value
 * the defaults stay: opacity 1, both flags false.
 */
#include "map/legend/LegendEvent.h"

LegendEvent::LegendEvent(const QString& type, LegendItemPtr legendItem, const QVariant& value)
    : Event(type), m_legendItem(std::move(legendItem))
{
    if (!value.isValid())
        return;
    if (type == ON_TOGGLE_VISIBILITY)
        m_ctrlPressed = value.toBool();
    else if (type == ON_LAYER_OPACITY_CHANGE || type == ON_LAYER_OPACITY_SET)
        m_opacityValue = value.toDouble();
    else if (type == SET_LAYER_VISIBLE)
        m_isLayerVisible = value.toBool();
}

std::unique_ptr<Event> LegendEvent::clone() const
{
    // Built without a value, so the fields are copied one by one; the entry itself is shared.
    auto copy = std::make_unique<LegendEvent>(type(), m_legendItem);
    copy->m_ctrlPressed = m_ctrlPressed;
    copy->m_opacityValue = m_opacityValue;
    copy->m_isLayerVisible = m_isLayerVisible;
    return copy;
}
