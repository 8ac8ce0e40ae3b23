/*
 * Cuts each straight segment into dashes and gaps and hands them to the target surface as lineTo
 * and moveTo calls. A segment first uses up what is left of the dash or gap in progress, then runs
 * whole periods, then the remainder. m_isLine and m_overflow hold the state the next segment
 * starts from. Line style and fill calls go straight to the surface.
 */
#include "mapcore/render/DashedLine.h"

#include "mapcore/render/DrawingSurface.h"

#include <cmath>

DashedLine::DashedLine(DrawingSurface* target, double onLength, double offLength) : m_target(target)
{
    setDash(onLength, offLength);
}

void DashedLine::setDash(double onLength, double offLength)
{
    m_onLength = onLength;
    m_offLength = offLength;
    m_dashLength = onLength + offLength;
}

// Only the pen moves: m_isLine and m_overflow are kept, so the pattern goes on from the new start.
void DashedLine::moveTo(double x, double y)
{
    m_pen = QPointF(x, y);
    m_target->moveTo(x, y);
}

void DashedLine::segmentTo(const QPointF& to, bool draw)
{
    if (draw) {
        if (to != m_pen)
            m_target->lineTo(to.x(), to.y());
    } else {
        m_target->moveTo(to.x(), to.y());
    }
    m_pen = to;
}

void DashedLine::advance(const QPointF& unit, double length, bool draw)
{
    segmentTo(m_pen + unit * length, draw);
}

// With a dash of 10, a gap of 4 and no overflow, a segment of 25 draws 0 to 10, skips to 14, draws
// 14 to 24 and skips to 25; 3 of the gap are left in m_overflow for the next segment.
void DashedLine::lineTo(double x, double y)
{
    const QPointF target(x, y);
    const double dx = x - m_pen.x();
    const double dy = y - m_pen.y();
    // atan2(0, 0) is 0, so a segment of no length still gets a finite direction, where dividing by
    // its length would not.
    const double angle = std::atan2(dy, dx);
    const QPointF u(std::cos(angle), std::sin(angle));
    double len = std::sqrt(dx * dx + dy * dy);

    if (m_overflow != 0) {
        // The whole segment fits in the dash or gap in progress, which stays current with less
        // left.
        if (m_overflow > len) {
            segmentTo(target, m_isLine);
            m_overflow -= len;
            return;
        }
        advance(u, m_overflow, m_isLine);
        len -= m_overflow;
        m_overflow = 0;
        m_isLine = !m_isLine;
        if (len == 0)
            return;
    }

    if (m_dashLength > 0) {
        const int k = static_cast<int>(std::floor(len / m_dashLength));
        for (int i = 0; i < k; ++i) {
            if (m_isLine) {
                advance(u, m_onLength, true);
                advance(u, m_offLength, false);
            } else {
                advance(u, m_offLength, false);
                advance(u, m_onLength, true);
            }
        }
        len -= k * m_dashLength;
    }

    if (m_isLine) {
        if (len > m_onLength) {
            advance(u, m_onLength, true);
            // Ending on the target itself keeps the rounding of the steps from building up from
            // vertex to vertex.
            segmentTo(target, false);
            m_overflow = m_offLength - (len - m_onLength);
            m_isLine = false;
        } else {
            segmentTo(target, true);
            // The dash ends exactly on the vertex: nothing is carried and the next segment opens
            // with a gap.
            if (len == m_onLength) {
                m_overflow = 0;
                m_isLine = false;
            } else {
                m_overflow = m_onLength - len;
            }
        }
    } else {
        if (len > m_offLength) {
            advance(u, m_offLength, false);
            segmentTo(target, true);
            m_overflow = m_onLength - (len - m_offLength);
            m_isLine = true;
        } else {
            segmentTo(target, false);
            if (len == m_offLength) {
                m_overflow = 0;
                m_isLine = true;
            } else {
                m_overflow = m_offLength - len;
            }
        }
    }
}

void DashedLine::clear()
{
    m_target->clear();
}

void DashedLine::lineStyle(double thickness, quint32 color, double alpha)
{
    m_target->lineStyle(thickness, color, alpha);
}

void DashedLine::beginFill(quint32 color, double alpha)
{
    m_target->beginFill(color, alpha);
}

void DashedLine::endFill()
{
    m_target->endFill();
}
