#pragma once

#include "mapcore/tools/BaseMappingTool.h"

#include <Qt>

#include <optional>

class MapInputEvent;

// Pans the map by dragging with the mouse; the pan starts at the press.
class PanMapTool : public BaseMappingTool {
    Q_OBJECT
public:
    explicit PanMapTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);

    // Cursor asked for while the button is down.
    void setCursorOnPan(std::optional<Qt::CursorShape> cursor) { m_cursorOnPan = cursor; }

    void addListeners() override;
    void removeListeners() override;

    virtual void mousePressed(MapInputEvent& event);
    virtual void mouseDragged(MapInputEvent& event);
    // Without an event a pan under way is still applied, but no tap is
    // reported; cancelled (the system took the touch away), neither.
    virtual void mouseReleased(MapInputEvent* event = nullptr, bool cancelled = false);

private:
    void onRelease(MapInputEvent& event);
    void removeDragListeners();

    std::optional<Qt::CursorShape> m_cursorOnPan;
};
