#pragma once

#include "infosheet/geocoding/GeocodingShape.h"
#include "protocol/events/Event.h"

#include <QString>
#include <QVariantList>

// What the geocoding manager tells of the shape being geocoded. Made from a
// type and extra values: for the show-info, zoom, locator and valid-edition
// types a shape as first value becomes the event's shape; the init and error
// types carry none.
class GeocodingEvent : public Event {
public:
    static inline const QString GEOCODING_ELEMENTS_INIT = QStringLiteral("geocodingElementsInit");
    static inline const QString GEOCODING_ELEMENTS_SHOWINFO = QStringLiteral("geocodingElementsShowinfo");
    static inline const QString GEOCODING_ELEMENTS_ZOOM = QStringLiteral("geocodingElementsZoom");
    static inline const QString GEOCODING_ELEMENTS_SHOW_LOCATOR = QStringLiteral("geocodingElementShowLocator");
    static inline const QString GEOCODING_ELEMENTS_HIDE_LOCATOR = QStringLiteral("geocodingElementHideLocator");
    static inline const QString GEOCODING_ELEMENTS_VALID_EDITION = QStringLiteral("geocodingElementsValidEdition");
    static inline const QString GEOCODING_ELEMENTS_ERROR_EDITION = QStringLiteral("geocodingElementsErrorEdition");

    explicit GeocodingEvent(const QString& type, const QVariantList& values = {});

    const GeocodingShapePtr& geocodingShape() const { return m_geocodingShape; }

    std::unique_ptr<Event> clone() const override;

private:
    GeocodingShapePtr m_geocodingShape;
};
