#pragma once

// The type codes of an entry of the functionality tree (its TYPEFONCTION).
struct OrvikFunctionType {
    static constexpr int SEARCH = 1;
    static constexpr int ANALYSIS = 2;
    static constexpr int STATISTIC = 3;
    static constexpr int DASHBOARD = 4;
    static constexpr int MODIF_GEOM = 6;
    static constexpr int PLUGIN = 9;
    static constexpr int LAYER = 10;
    static constexpr int TMS = 11;
    static constexpr int GMAPS_TMS = 12;
    // Built by the extras list from the offline folder, never sent by the server.
    static constexpr int SELECTION_LAYER = 13;
    static constexpr int GEOCODING = 100;
};
