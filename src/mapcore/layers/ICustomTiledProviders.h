#pragma once

// Marks a tile source with a resolution table (TMS and tiled WMS); the widget
// reads the current tile level from it.
class ICustomTiledProviders {
public:
    virtual ~ICustomTiledProviders() = default;
};
