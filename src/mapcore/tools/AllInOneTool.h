#pragma once

#include "mapcore/tools/PanMapTool.h"

#include <QPointF>
#include <QTimer>

#include <optional>

class MapEvent;

// The navigation tool of devices with at most one touch point, where touches
// arrive as mouse events: the mouse pan, the double-click zoom (out with the
// shift key) and the hold query: the button held still raises "onClickMapInfo".
class AllInOneTool : public PanMapTool {
    Q_OBJECT
public:
    // Hold time of the hold query, taken into the timer at each activation;
    // below 100 the hold query is off.
    static inline double INFO_TAP_DELAY = 700;
    // A pointer that moves farther than this from the press cancels the hold.
    static constexpr double INFO_TAP_MAX_DISTANCE = 30;

    explicit AllInOneTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);

    void addListeners() override;
    void removeListeners() override;

    void mousePressed(MapInputEvent& event) override;
    void mouseDragged(MapInputEvent& event) override;
    void mouseReleased(MapInputEvent* event = nullptr, bool cancelled = false) override;

    bool isHoldRunning() const { return m_timer.isActive(); }
    int holdDelay() const { return m_timer.interval(); }

private:
    void onDoubleClick(MapInputEvent& event);
    void onTimerComplete();
    void onLongClick(MapEvent& event);
    void resetHold();

    QTimer m_timer;
    std::optional<QPointF> m_infoTapTimerPosition;
};
