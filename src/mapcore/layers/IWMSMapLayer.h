#pragma once

// Marks a tiled WMS layer: it drops its tiles when the widget receives tile
// constraints.
class IWMSMapLayer {
public:
    virtual ~IWMSMapLayer() = default;
};
