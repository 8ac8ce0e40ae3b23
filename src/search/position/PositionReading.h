#pragma once

// One sensor reading: WGS84 degrees and the horizontal accuracy in metres.
struct PositionReading {
    double latitude = 0;
    double longitude = 0;
    double horizontalAccuracy = 0;

    bool operator==(const PositionReading&) const = default;
};
