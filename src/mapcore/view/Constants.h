#pragma once

// Map-wide constants.
class Constants {
public:
    // Click tolerance in pixels; tap and hold events carry it in map units.
    static constexpr int TOLERANCE = 40;
};
