#pragma once

// Marks the layer of the map image rendered by the map server.
class IVYServerImageLayer {
public:
    // While set, the layer ignores new extents and requests no image; the
    // pinch sets it around each zoom step. Listeners of extent changes that
    // read it skip their work.
    static inline bool FREEZE = false;

    virtual ~IVYServerImageLayer() = default;
    // Moves the displayed image by that many pixels.
    virtual void moveNotStaticElements(double dx, double dy) = 0;
};
