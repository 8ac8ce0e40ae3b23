#include "map/view/UserValidationEvent.h"

UserValidationEvent::UserValidationEvent(const QString& type, const QVariantList& values)
    : Event(type, false, false)
    , m_values(values)
{
    // The values are read only when their count is the one of the type.
    if (type == ON_VALIDATION_SELECTION && values.size() == 2) {
        m_isSpatialSelection = values.at(0).toBool();
        m_clearSelection = values.at(1).toBool();
    } else if ((type == ON_VALIDATION_MOD_GEOM || type == ON_CANCEL_MOD_GEOM) && values.size() == 1) {
        m_modGeomName = values.at(0).toString();
    }
}

std::unique_ptr<Event> UserValidationEvent::clone() const
{
    return std::make_unique<UserValidationEvent>(type(), m_values);
}
