/*
 * Keeps the flags that listeners set and EventDispatcher reads during a dispatch.
 */
#include "protocol/events/Event.h"

#include <utility>

Event::Event(QString type, bool bubbles, bool cancelable)
    : m_type(std::move(type)), m_bubbles(bubbles), m_cancelable(cancelable)
{
}

// A copy carries the payload only; dispatch state starts afresh.
Event::Event(const Event& other)
    : m_type(other.m_type), m_bubbles(other.m_bubbles), m_cancelable(other.m_cancelable)
{
}

Event::~Event() = default;

void Event::preventDefault()
{
    if (m_cancelable)
        m_defaultPrevented = true;
}

void Event::stopImmediatePropagation()
{
    // The first flag ends the current dispatcher's listener loop, the second the walk to its
    // parents; both are needed.
    m_immediateStopped = true;
    m_propagationStopped = true;
}

std::unique_ptr<Event> Event::clone() const
{
    return std::make_unique<Event>(*this);
}
