/*
 * Chooses between two pin images for the markers of this set, both loaded by the constructor into
 * statics that later instances reuse.
 */
#include "map/markers/OfflineMarkerManager.h"

#include "map/markers/IMarkerClusterizable.h"
#include "map/markers/MarkerPinImages.h"

OfflineMarkerManager::OfflineMarkerManager(QObject* parent) : MobileMarkerManager(parent)
{
    if (ADDED_BITMAP_DATA.isNull()) {
        ADDED_BITMAP_DATA = MarkerPinImages::pin(MarkerPinImages::ADDED_PIN_COLOR);
        EDIT_BITMAP_DATA = MarkerPinImages::pin(MarkerPinImages::EDIT_PIN_COLOR);
    }
    // Must follow the loading above, since the rectangle is the image's own; the methods below
    // dereference it without a test.
    if (!ADDED_RECTANGLE)
        ADDED_RECTANGLE = ADDED_BITMAP_DATA.rect();
}

OfflineMarkerManager::~OfflineMarkerManager() = default;

IMarkerPtr OfflineMarkerManager::getMarkerInstance()
{
    return makeMarker(*ADDED_RECTANGLE);
}

std::optional<MobileMarkerManager::BitmapDataInfos>
OfflineMarkerManager::getBitmapDataInfosForMarker(const IMarkerPtr& marker)
{
    // Clusters have no model of their own: they take the "added" pin whatever their members are.
    const auto* clusterizable = dynamic_cast<const IMarkerClusterizable*>(marker.get());
    const bool cluster = clusterizable && clusterizable->clustered();
    // A null marker or a cluster yields no result here, so it falls through to the "added" pin.
    const SearchResultModelPtr result = marker && !cluster ? marker->model().searchResult() : nullptr;
    const bool edit = result && result->name().contains(EDIT_NAME);
    // Both images go with the same rectangle, which is also the one getMarkerInstance sizes
    // markers with.
    return BitmapDataInfos{edit ? EDIT_BITMAP_DATA : ADDED_BITMAP_DATA, *ADDED_RECTANGLE};
}
