#pragma once

#include <QPair>
#include <QPointF>

class DrawingSurface;

// Draws dashed polylines on a drawing surface; the pattern runs on across the
// vertices, what is left of a dash or gap carried from one segment to the next.
class DashedLine {
public:
    // Lengths in pixels.
    DashedLine(DrawingSurface* target, double onLength, double offLength);

    void setDash(double onLength, double offLength);
    QPair<double, double> getDash() const { return {m_onLength, m_offLength}; }

    void moveTo(double x, double y);
    void lineTo(double x, double y);

    void clear();
    void lineStyle(double thickness, quint32 color, double alpha);
    void beginFill(quint32 color, double alpha);
    void endFill();

    bool isLine() const { return m_isLine; }
    double overflow() const { return m_overflow; }
    QPointF pen() const { return m_pen; }

private:
    // Runs `length` along the unit vector, drawing in a dash and moving in a gap.
    void advance(const QPointF& unit, double length, bool draw);
    void segmentTo(const QPointF& to, bool draw);

    DrawingSurface* m_target;
    double m_onLength = 0;
    double m_offLength = 0;
    double m_dashLength = 0;
    bool m_isLine = true;
    double m_overflow = 0;
    QPointF m_pen;
};
