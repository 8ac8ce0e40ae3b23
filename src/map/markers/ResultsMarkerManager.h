#pragma once

#include "map/markers/MobileMarkerManager.h"

// The set of search, route and geocoding results: every marker shows the blank pin.
class ResultsMarkerManager : public MobileMarkerManager {
    Q_OBJECT
public:
    using MobileMarkerManager::MobileMarkerManager;

protected:
    // Sized as the blank pin; none (logged) while its rectangle is unknown.
    IMarkerPtr getMarkerInstance() override;
    std::optional<BitmapDataInfos> getBitmapDataInfosForMarker(const IMarkerPtr& marker) override;
};
