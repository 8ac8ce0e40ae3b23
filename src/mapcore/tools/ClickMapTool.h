#pragma once

#include "mapcore/tools/Tool.h"

#include <QPointF>
#include <QPointer>
#include <QString>

#include <optional>

class MapInputEvent;
class QGraphicsObject;

// Turns a press on the map into a map event carrying a point in map units and
// a search tolerance in map units. In circle mode the user presses, drags out
// a circle and releases, and the circle's radius becomes the tolerance.
// Subclasses give the event types.
class ClickMapTool : public Tool {
    Q_OBJECT
public:
    // Radius of the circle shape before it is scaled, in pixels.
    static constexpr double CIRCLE_RADIUS = 50;
    // A circle smaller than this (map units) counts as a tap.
    static constexpr double MIN_CIRCLE_RADIUS = 2;
    // Smallest tolerance of a circle query, in pixels.
    static constexpr double MIN_TOLERANCE_PIXELS = 5;

    explicit ClickMapTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);
    ~ClickMapTool() override;

    // Outline and fill colour of the circle, 0xRRGGBB.
    void setCircleColor(double color) { m_circleColor = color; }
    std::optional<QPointF> originDragPointView() const { return m_originDragPointView; }
    void setOriginDragPointView(std::optional<QPointF> point) { m_originDragPointView = point; }
    std::optional<QPointF> originMovePointSystem() const { return m_originMovePointSystem; }
    void setOriginMovePointSystem(std::optional<QPointF> point) { m_originMovePointSystem = point; }
    bool useCircle() const { return m_useCircle; }
    // Takes effect at the next activation.
    void setUseCircle(bool useCircle);
    bool hasClickedNoPanListener() const;

    void addListeners() override;
    void removeListeners() override;

    // The type of the query event; subclasses give it.
    virtual QString getEventType() const;
    // The type of the event sent while the circle grows, or a null text for none.
    virtual QString getMoveEventType() const { return QString(); }

    // Plain mode.
    void mousePressed(MapInputEvent& event);

    // The circle shape while the tool listens in circle mode, for hosts and tests.
    QGraphicsObject* circle() const;
    // The circle's radius in map units, -1 without a circle.
    double circleRadius() const;

private:
    void circlePressed(MapInputEvent& event);
    void circleMoved(MapInputEvent& event);
    void circleReleased(MapInputEvent& event);
    void removeCircle();

    double m_circleColor = 0x5984D1;
    std::optional<QPointF> m_originDragPointView;
    std::optional<QPointF> m_originMovePointSystem;
    bool m_useCircle = false;
    QPointer<QGraphicsObject> m_circle;
};
