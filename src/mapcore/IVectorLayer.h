#pragma once

// Marks a vector layer; the layer manager paints it when it joins the stack
// and stacks it above the base maps.
class IVectorLayer {
public:
    virtual ~IVectorLayer() = default;
    // Paints every feature in view.
    virtual void paint() = 0;
};
