#pragma once

#include "mapcore/tools/EditionTool.h"
#include "mapcore/vector/GeometryType.h"

// Draws one point feature per press, at the snap point when there is one.
class PointTool : public EditionTool {
    Q_OBJECT
public:
    explicit PointTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);

    int getGeometryType() const override { return GeometryType::POINT; }
    void addListeners() override;
    // Also finishes the shape in progress.
    void removeListeners() override;

private:
    void onPress(MapInputEvent& event);
    void onMove(MapInputEvent& event);
};
