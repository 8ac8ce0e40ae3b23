/*
 * Brings the outcome of a field-definition request to the user: an error alert for an empty
 * answer, an information alert when parsing reports failure, and otherwise the form view. Parsing
 * itself is left to the base class.
 */
#include "infosheet/geocoding/MobileGeocodingController.h"

#include "infosheet/geocoding/GeocodingManagerBase.h"

#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/VyAlert.h"

void MobileGeocodingController::getInformationGeoHandler(const XmlAnswer& answer)
{
    if (isEmptyAnswer(answer)) {
        GeocodingController::getInformationGeoHandler(answer);
        VyAlert::error(NO_FIELDS_ANSWER_LOG);
        return;
    }
    if (!parseGeocodingInformations(answer))
        VyAlert::info(NO_FIELD_TEXT);
}

bool MobileGeocodingController::parseGeocodingInformations(const XmlAnswer& answer)
{
    if (!GeocodingController::parseGeocodingInformations(answer))
        return false;
    EventDispatcher* navigator = manager() ? manager()->navigator() : nullptr;
    if (!navigator) {
        DebugLogger::error(GeocodingManagerBase::NO_NAVIGATOR_LOG, this, QStringLiteral("parseGeocodingInformations"));
        // Parsing succeeded even though no view can be opened; returning false would make the
        // handler announce that there are no fields.
        return true;
    }
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::GEOCODING_VIEW,
                       QVariant::fromValue(geocodingForm()));
    navigator->dispatchEvent(go);
    return true;
}
