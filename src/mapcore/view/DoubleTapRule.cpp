/*
 * Pairs taps by time and distance, deciding on the second press whether it follows closely enough
 * and on its release whether it stayed a tap.
 */
#include "mapcore/view/DoubleTapRule.h"

#include <QLineF>

DoubleTapRule::DoubleTapRule()
{
    m_clock.start();
}

void DoubleTapRule::press(const QPointF& pos)
{
    m_start = pos;
    m_strayed = false;
    m_second = m_lastTapEnd >= 0 && m_clock.elapsed() - m_lastTapEnd <= INTERVAL
               && QLineF(pos, m_lastTapPos).length() <= DISTANCE;
}

void DoubleTapRule::move(const QPointF& pos)
{
    if (m_start && QLineF(pos, *m_start).length() > DISTANCE)
        m_strayed = true;
}

bool DoubleTapRule::release(const QPointF& pos, bool tap)
{
    move(pos);
    tap = tap && m_start && !m_strayed;
    const bool second = tap && m_second;
    m_start.reset();
    m_second = false;
    // A completed pair is recorded too, so without reset() a third tap could pair with the second.
    m_lastTapEnd = tap ? m_clock.elapsed() : -1;
    m_lastTapPos = pos;
    return second;
}

void DoubleTapRule::reset()
{
    m_start.reset();
    m_strayed = false;
    m_second = false;
    m_lastTapEnd = -1;
}
