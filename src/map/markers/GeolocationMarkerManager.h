#pragma once

#include "map/markers/MarkerManager.h"

// The device-position set: one marker, never clustered, turned to the heading
// that its result carries in `value`.
class GeolocationMarkerManager : public MarkerManager {
    Q_OBJECT
public:
    // The position code's value when there is no heading.
    static inline const QString NO_HEADING = QStringLiteral("9999");

    explicit GeolocationMarkerManager(QObject* parent = nullptr);

protected:
    void placeMarker(const IMarkerPtr& marker) override;
};
