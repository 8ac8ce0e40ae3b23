#pragma once

// Marks the layer of the map image rendered by the map server.
class IVYServerImageLayer {
public:
    virtual ~IVYServerImageLayer() = default;
    // Moves the displayed image by that many pixels.
    virtual void moveNotStaticElements(double dx, double dy) = 0;
};
