#pragma once

#include "mapcore/geo/MapExtent.h"
#include "mapcore/tools/Tool.h"

#include <QPointF>

#include <optional>

// The navigation arithmetic shared by every navigation tool (panning by a
// pixel offset, zooming by a factor about a point, each applied as an extent
// command), and the one-pointer pan gesture the touch and mouse pan tools
// share: the pan starts once the pointer is panDeltaMin pixels from the press
// (at the press with -1), the layers follow with "panned" until the release
// applies the extent, and a release without a pan is a tap ("onClickedNoPan").
class BaseMappingTool : public Tool {
    Q_OBJECT
public:
    explicit BaseMappingTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);

    // Share of the widget's width or height that the step pans move.
    double panFraction() const { return m_panFraction; }
    void setPanFraction(double fraction) { m_panFraction = fraction; }
    double mapWidth() const;
    double mapHeight() const;

    // Moves the map content dx to the right and dy downwards.
    void panBy(double dx, double dy);
    // Factor 1 halves the extent, -1 doubles it; about the widget's centre without a point.
    void zoomBy(double factor, std::optional<QPointF> point = std::nullopt);
    void addModifyExtentCommand(const MapExtent& newExtent, std::optional<MapExtent> oldExtent = std::nullopt);
    bool hasClickedNoPanListener() const;
    // The click tolerance in map units.
    double tolerance() const;

    // Step pans; the argument is ignored so that they can serve as button handlers.
    void panUp(Event* = nullptr);
    void panDown(Event* = nullptr);
    void panLeft(Event* = nullptr);
    void panRight(Event* = nullptr);
    void panUpLeft(Event* = nullptr);
    void panUpRight(Event* = nullptr);
    void panDownLeft(Event* = nullptr);
    void panDownRight(Event* = nullptr);

    // Pixels from the press at which the pan starts; -1 starts it at the press.
    int panDeltaMin() const { return m_panDeltaMin; }
    void setPanDeltaMin(int pixels) { m_panDeltaMin = pixels; }
    bool isPanning() const { return m_panning; }
    bool isActualPan() const { return m_actualPan; }

    // "startPanning" and "stopPanning" through the widget.
    void prepareForPanning();
    void donePanning();
    // One drag step to (x, y) in widget pixels.
    void onMouseDragged(double x, double y);

protected:
    // A press at p: the pan gesture begins.
    void beginPress(const QPointF& p);
    // Applies the pan that brings the map point held since the pan started under r.
    void applyPanAt(const QPointF& r);
    // "onClickedNoPan" at r (widget pixels) with the tolerance.
    void dispatchClickedNoPan(const QPointF& r);
    // The hold query ("onClickMapInfo") at the held point p (widget pixels), unless
    // the hold delay is below 100 (the query is off) or nothing is held.
    void dispatchInfoTap(const std::optional<QPointF>& p, double holdDelay);
    // Back to no press; then "stopPanning".
    void endPress();
    // Forgets a gesture under way without a word (deactivation).
    void clearPress();

    // A step with no movement still reaches the layers (the mouse pan does so).
    bool m_passZeroMoves = false;

    std::optional<QPointF> m_pmouse;
    std::optional<QPointF> m_originPanSystem;
    std::optional<QPointF> m_originPanView;
    QPointF m_panDifference;
    bool m_panning = false;
    bool m_actualPan = false;
    int m_panDeltaMin = 15;

private:
    double m_panFraction = 0.333333333;
};
