#pragma once

#include "mapcore/tools/BaseMappingTool.h"

#include <QTimer>

class MapInputEvent;

// Zooms with the mouse wheel about the pointer: a notch (3 lines) zooms by
// two. With the throttle on, wheel events are ignored until the next tick of
// its timer.
class MouseWheelTool : public BaseMappingTool {
    Q_OBJECT
public:
    // Milliseconds of the throttle's timer.
    static constexpr int WHEEL_FIXER_INTERVAL = 1;

    explicit MouseWheelTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);

    // Off by default: only some browser hosts repeat wheel events.
    bool wheelThrottle() const { return m_activateTimer; }
    void setWheelThrottle(bool on) { m_activateTimer = on; }

    void addListeners() override;
    void removeListeners() override;

    void onMouseWheel(MapInputEvent& event);

private:
    void onFixerTick();

    bool m_activateTimer = false;
    QTimer m_mouseWheelFixer;
};
