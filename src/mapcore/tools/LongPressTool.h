#pragma once

#include "mapcore/tools/Tool.h"

#include <QPointF>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class MapInputEvent;

// Follows a press-and-hold of the primary touch on the map widget: while the
// finger is down the map's hover tooltips are hidden, and the hold is timed
// against a delay and a movement limit. It receives touch points only while
// another tool has switched the widget to raw touch input. A completed hold
// raises nothing: the active navigation tool already reports the hold query.
class LongPressTool : public Tool {
    Q_OBJECT
public:
    static constexpr int DEFAULT_PRESS_DELAY = 1000;
    static constexpr int DEFAULT_PAN_DELTA_MAX = 30;

    explicit LongPressTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);
    ~LongPressTool() override;

    int pressDelay() const { return m_pressDelay; }
    // Another value replaces the hold timer by a new one with that delay.
    void setPressDelay(int delay);
    int panDeltaMax() const { return m_panDeltaMax; }
    void setPanDeltaMax(int pixels) { m_panDeltaMax = pixels; }
    std::optional<QPointF> originDragPointView() const { return m_originDragPointView; }
    void setOriginDragPointView(std::optional<QPointF> point) { m_originDragPointView = point; }
    std::optional<QPointF> originMovePointSystem() const { return m_originMovePointSystem; }
    void setOriginMovePointSystem(std::optional<QPointF> point) { m_originMovePointSystem = point; }

    // The type of the map event a hold stands for; subclasses give it.
    virtual QString getEventType() const;

    void addListeners() override;
    void removeListeners() override;

    const QTimer* timer() const { return m_timer.get(); }

private:
    void createTimer(int delay);
    void onTouchBegin(MapInputEvent& touch);
    void onTouchMove(MapInputEvent& touch);
    void onTouchEnd(MapInputEvent& event);
    void onTimerComplete();

    std::unique_ptr<QTimer> m_timer;
    int m_pressDelay = DEFAULT_PRESS_DELAY;
    int m_panDeltaMax = DEFAULT_PAN_DELTA_MAX;
    std::optional<QPointF> m_originDragPointView;
    std::optional<QPointF> m_originMovePointSystem;
};
