#pragma once

// Marks a drawing tool that draws on the map's selection layer instead of the
// current draw layer and announces each finished shape with a DrawSelectionEvent.
class IDrawSelectionTool {
public:
    virtual ~IDrawSelectionTool() = default;
};
