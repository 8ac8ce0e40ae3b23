/*
 * Takes the shape from the first value for the types that carry one; with no value or another kind
 * of value it stays null.
 */
#include "infosheet/geocoding/GeocodingEvent.h"

GeocodingEvent::GeocodingEvent(const QString& type, const QVariantList& values)
    : Event(type, false, false)
{
    const bool carriesShape = type == GEOCODING_ELEMENTS_SHOWINFO || type == GEOCODING_ELEMENTS_ZOOM
        || type == GEOCODING_ELEMENTS_SHOW_LOCATOR || type == GEOCODING_ELEMENTS_HIDE_LOCATOR
        || type == GEOCODING_ELEMENTS_VALID_EDITION;
    if (carriesShape && !values.isEmpty() && values.first().canConvert<GeocodingShapePtr>())
        m_geocodingShape = values.first().value<GeocodingShapePtr>();
}

std::unique_ptr<Event> GeocodingEvent::clone() const
{
    // Built without values, so the shape is copied separately; both events share it.
    auto copy = std::make_unique<GeocodingEvent>(type());
    copy->m_geocodingShape = m_geocodingShape;
    return copy;
}
