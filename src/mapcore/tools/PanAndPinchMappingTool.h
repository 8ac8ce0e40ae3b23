#pragma once

#include "mapcore/tools/PanTouchMapTool.h"
#include "mapcore/tools/PinchPoint.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QTimer>

#include <optional>

class MapEvent;

// The navigation tool of multi-touch devices: the one-finger pan (read once
// per frame), the two-finger pinch zoom (at most one step per frame, the
// server image frozen and the extent not snapped meanwhile), the double-tap
// zoom, and the hold query: a finger held still raises "onClickMapInfo".
class PanAndPinchMappingTool : public PanTouchMapTool {
    Q_OBJECT
public:
    // A change of finger distance makes a pinch step when it lies strictly
    // between these (pixels).
    static constexpr double THRESHOLD = 5;
    static constexpr double TOO_HIGH_THRESHOLD = 500;
    // Hold time of the hold query, fixed into the timer when the tool is
    // created; below 100 the hold query is off.
    static inline double INFO_TAP_DELAY = 700;
    // A holding finger that moves farther than this from its touch cancels the hold.
    static constexpr double INFO_TAP_MAX_DISTANCE = 30;
    // A plain event on the widget at the end of a pinch.
    static inline const QString MULTI_TOUCH_END = QStringLiteral("multiTouchEnd");

    // Listener priorities on the widget.
    static constexpr int PRIORITY_TOUCH_BEGIN = 4;
    static constexpr int PRIORITY_PINCH_END = 5;
    static constexpr int PRIORITY_RELEASE = 4;
    static constexpr int PRIORITY_TOUCH_ID_REMOVAL = 2;
    static constexpr int PRIORITY_HOLD_DISTANCE = 7;
    static constexpr int PRIORITY_PINCH_MOVE = 5;

    explicit PanAndPinchMappingTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);

    void addListeners() override;
    void removeListeners() override;

    // Fingers down, in order of arrival.
    const QList<int>& touches() const { return m_touches; }
    const QList<PinchPoint>& pinchPoints() const { return m_pinchPoints; }
    // Whether a hold is being timed, and the timer's delay.
    bool isHoldRunning() const { return m_timer.isActive(); }
    int holdDelay() const { return m_timer.interval(); }

protected:
    void onEnterFrameMove(Event& frame) override;

private:
    void onDoubleClick(MapInputEvent& event);
    void onTouchBegin(MapInputEvent& touch);
    void onTouchEnd(MapInputEvent& touch);
    void onTouchRollOut(MapInputEvent& touch);
    void onLongClick(MapEvent& event);
    void onTimerComplete();
    void mouseReleasedProxy(MapInputEvent& event);
    void onInfoTapMove(MapInputEvent& touch);
    void onMultiTouchMove(MapInputEvent& touch);
    void onMultiTouchEnd(MapInputEvent& touch);
    void resetInfoTap();
    void removeTouchId(int id);

    QTimer m_timer;
    int m_infoTapID = -1;
    qint64 m_infoTapTimer = -1;
    std::optional<QPointF> m_infoTapTimerPosition;
    double m_pinchOrigDistance = -1;
    bool m_forceExtentMemory = true;
    QList<int> m_touches;
    QList<PinchPoint> m_pinchPoints;
};
