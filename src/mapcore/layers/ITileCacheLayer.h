#pragma once

// Marks a TMS base map: the widget re-applies its extent when one joins the
// stack, and the base-map choice shows or hides it by id.
class ITileCacheLayer {
public:
    virtual ~ITileCacheLayer() = default;
};
