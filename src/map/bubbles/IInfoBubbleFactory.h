#pragma once

#include <memory>

class IInfoBubble;
class IMarker;
using IMarkerPtr = std::shared_ptr<IMarker>;

// Makes the bubble of a marker.
class IInfoBubbleFactory {
public:
    virtual ~IInfoBubbleFactory() = default;

    // A new bubble with the marker already set; the caller owns it.
    virtual std::unique_ptr<IInfoBubble> createInfoBubble(const IMarkerPtr& marker) = 0;
};
