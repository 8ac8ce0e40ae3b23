#pragma once

// Where an offline package stands on this device.
struct OfflineDataState {
    static constexpr int AVAILABLE = 0;
    static constexpr int DOWNLOADING = 1;
    static constexpr int DOWNLOADED = 2;
};
