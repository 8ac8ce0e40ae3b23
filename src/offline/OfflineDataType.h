#pragma once

// The kind of an offline package.
struct OfflineDataType {
    // One zip of databases, unpacked into the offline folder.
    static constexpr int DATA = 0;
    // Files downloaded byte for byte into the offline folder.
    static constexpr int TILES = 1;
    // One zip (the first data URL), unpacked into the offline folder.
    static constexpr int SELECTION = 2;
};
