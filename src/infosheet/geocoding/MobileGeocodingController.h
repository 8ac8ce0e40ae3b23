#pragma once

#include "infosheet/geocoding/GeocodingController.h"

// The geocoding controller of the device: it shows the field-definition
// failures and an empty form to the user, and pushes the form screen.
class MobileGeocodingController : public GeocodingController {
    Q_OBJECT
public:
    static inline const QString NO_FIELD_TEXT = QStringLiteral("Aucun champ à renseigner");

    using GeocodingController::GeocodingController;

    GeocodingElementsModel& model() { return queue(); }

protected:
    void getInformationGeoHandler(const XmlAnswer& answer) override;
    bool parseGeocodingInformations(const XmlAnswer& answer) override;
};
