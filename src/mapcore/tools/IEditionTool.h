#pragma once

class IDrawVectorLayer;

// What the tool manager needs of a drawing tool: the draw layer to use when
// the user selects another layer (the tool holds the change back while a
// shape is being drawn).
class IEditionTool {
public:
    virtual ~IEditionTool() = default;
    virtual void setDrawLayer(IDrawVectorLayer* layer) = 0;
};
