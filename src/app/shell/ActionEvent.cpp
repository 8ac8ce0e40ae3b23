/*
 * Builds an action request that neither bubbles nor can be cancelled; a clone carries the same id,
 * data and parameters.
 */
#include "app/shell/ActionEvent.h"

#include <utility>

ActionEvent::ActionEvent(const QString& type, QString actionId, QVariant data, QVariant params)
    : Event(type, false, false)
    , m_actionId(std::move(actionId))
    , m_data(std::move(data))
    , m_params(std::move(params))
{
}

std::unique_ptr<Event> ActionEvent::clone() const
{
    return std::make_unique<ActionEvent>(*this);
}
