/*
 * A single shared timer dispatches frame events, started and stopped as listeners come and go.
 */
#include "mapcore/view/FrameTicker.h"

FrameTicker* FrameTicker::getInstance()
{
    static FrameTicker ticker;
    return &ticker;
}

FrameTicker::FrameTicker()
{
    m_timer.setInterval(FRAME_INTERVAL);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameTicker::tick);
}

void FrameTicker::removeFrameListenersOf(const void* owner)
{
    removeEventListenersOf(owner);
}

void FrameTicker::tick()
{
    Event frame(ENTER_FRAME);
    dispatchEvent(frame);
}

void FrameTicker::listenersChanged()
{
    // A running timer is left alone, since starting it again would restart the interval under way.
    if (hasEventListener(ENTER_FRAME)) {
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
}
