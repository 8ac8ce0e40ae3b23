/*
 * Gives markers one common image and size, once the pin's rectangle is known.
 */
#include "map/markers/ResultsMarkerManager.h"

#include "protocol/log/DebugLogger.h"

IMarkerPtr ResultsMarkerManager::getMarkerInstance()
{
    if (!MARKER_RESULT_RECTANGLE) {
        DebugLogger::error(NO_PIN_YET, this, QStringLiteral("getMarkerInstance"));
        return nullptr;
    }
    return makeMarker(*MARKER_RESULT_RECTANGLE);
}

std::optional<MobileMarkerManager::BitmapDataInfos>
ResultsMarkerManager::getBitmapDataInfosForMarker(const IMarkerPtr&)
{
    // An empty optional must not be dereferenced, so no bitmap is reported until then.
    if (!MARKER_RESULT_RECTANGLE)
        return std::nullopt;
    return BitmapDataInfos{MARKER_BLANK_BITMAP_DATA, *MARKER_RESULT_RECTANGLE};
}
