/*
 * Answers questions about the shared capability values and puts them back to their start. The two
 * geometry settings are forwarded to StorageEnvironment, which holds them, so there is no second
 * copy to keep in step. The group lookups read poiDistinctsStatic, whose entries are either a lone
 * search name or several names joined by "@".
 */
#include "app/config/CapabilitiesConfig.h"

#include "storage/stores/StorageEnvironment.h"

namespace {
const QLatin1Char GROUP_SEPARATOR('@');
}

int CapabilitiesConfig::maxOfflineGeometriesStatic()
{
    return StorageEnvironment::maxOfflineGeometries();
}

bool CapabilitiesConfig::useGeometryExtentStatic()
{
    return StorageEnvironment::useGeometryExtent();
}

QStringList CapabilitiesConfig::getInfoSheetEditionAuto() const
{
    // Splitting an empty text would give a list with one empty name, so that case returns an empty
    // list instead.
    if (infoSheetEditionAuto.isEmpty())
        return {};
    return infoSheetEditionAuto.split(INFO_SHEET_EDITION_AUTO_SEPARATOR);
}

bool CapabilitiesConfig::isMainPOIDistinct(const QString& name)
{
    for (const QString& entry : poiDistinctsStatic) {
        // Only the head of a group counts: "A@B@C" matches "A" but not "B", while an entry without
        // "@" must equal the whole name.
        if (entry.contains(GROUP_SEPARATOR) ? entry.section(GROUP_SEPARATOR, 0, 0) == name : entry == name)
            return true;
    }
    return false;
}

QStringList CapabilitiesConfig::getAllPOIDistinctFromPrimary(const QString& name)
{
    for (const QString& entry : poiDistinctsStatic) {
        // Lone entries need no handling here, as the fallback at the end gives the same one-name
        // list for them.
        if (!entry.contains(GROUP_SEPARATOR))
            continue;
        const QStringList parts = entry.split(GROUP_SEPARATOR);
        if (parts.first() == name)
            return parts;
    }
    return {name};
}

void CapabilitiesConfig::resetShared()
{
    const CapabilitiesConfig defaults;
    userPositionXFieldStatic = userPositionYFieldStatic = userPositionHourFieldStatic = QString();
    geolocationMessageStatic = QString();
    geolocationMessageTimeStatic = defaults.geolocationMessageTime;
    geolocationMinScaleStatic = defaults.geolocationMinScale;
    geolocationShowRadiusStatic = defaults.geolocationShowRadius;
    geolocationColorStatic = defaults.geolocationColor;
    geolocationOpacityStatic = defaults.geolocationOpacity;
    poiListsStatic.clear();
    poiDistinctsStatic.clear();
    offlinePOISearchNamesStatic.clear();
    showZoomButtonsStatic = showMeasureButtonStatic = false;
    editionPOIColorStatic = defaults.editionPOIColor;
    measureUnitStatic = DEFAULT_MEASURE_UNIT;
    initialLegendStatic = QString();
    geolocationIcon = QString();
    gpsSensorSocketPortStatic = NO_GPS_PORT;
    hideParameterWhenOfflineStatic = showSearchZoomButtonsStatic = false;
    clickActiveLayer = QString();
    canEditAsAnonymousStatic = false;
    autoStorageEnabled = true;
    // Leaves the function empty; calling it in that state throws std::bad_function_call, so
    // callers must test it first.
    gpsRelayFactory = nullptr;
    StorageEnvironment::setMaxOfflineGeometries(DEFAULT_MAX_OFFLINE_GEOMETRIES);
    StorageEnvironment::setUseGeometryExtent(false);
}
