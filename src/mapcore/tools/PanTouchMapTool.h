#pragma once

#include "mapcore/tools/BaseMappingTool.h"

#include <QPointF>

#include <optional>

class MapInputEvent;

// The one-finger pan on raw touch points: the pan starts once the finger is
// 15 pixels from its touch, and a touch that ends without a pan is a tap.
// Used by itself it presses on every touch begin and follows the touch moves.
class PanTouchMapTool : public BaseMappingTool {
    Q_OBJECT
public:
    static constexpr int DEFAULT_PAN_DELTA_MIN = 15;

    explicit PanTouchMapTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);

    void addListeners() override;
    void removeListeners() override;

    virtual void mousePressed(MapInputEvent& touch, bool listenToMoves = true);
    // Without a touch, or cancelled, neither the pan is applied nor a tap reported.
    virtual void mouseReleased(MapInputEvent* touch, bool cancelled = false);
    void mouseDragged(MapInputEvent& touch);
    // The pointer position in widget pixels (the primary touch), or none.
    std::optional<QPointF> getMousePosition() const;

    // Frames counted so far while fingers were down.
    int frameCount() const { return m_tick; }

protected:
    // Raw touch points on the widget.
    void enableTouchInput();
    // The frame counter runs only while a gesture needs it.
    void startFrameCounter();
    void stopFrameCounter();
    // The frame step runs onEnterFrameMove on every frame until the release.
    void listenFrameStep();
    void stopFrameStep();
    // The per-frame drag; nothing here, the pan-and-pinch tool drags on frames.
    virtual void onEnterFrameMove(Event& frame);

    int m_tick = 0;
    int m_lastMultiMoveTick = 0;

private:
    void onEnterFrameCount(Event& frame);
    void onFrameStep(Event& frame);
    void onTouchBeginPress(MapInputEvent& touch);
    void onTouchMoveDrag(MapInputEvent& touch);
    void onTouchRelease(MapInputEvent& touch);
};
