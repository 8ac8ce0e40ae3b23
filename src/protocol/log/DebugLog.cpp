/*
 * Keeps messages in a deque: new ones enter at the back, and the oldest leave at the front once
 * the limit is reached. add() does not look at the message level, so callers filter by it first; a
 * new level only prunes what is already held.
 */
#include "protocol/log/DebugLog.h"

#include <algorithm>

DebugLog::DebugLog()
{
    m_messages.emplace_back(QDateTime::currentDateTime(), OPENING_TEXT, DebugMessage::SYSTEM_MESSAGE);
}

void DebugLog::add(DebugMessage message)
{
    // With a limit of 0 the loop below would pop from an empty deque.
    if (m_cacheLimit <= 0)
        return;
    while (int(m_messages.size()) >= m_cacheLimit)
        m_messages.pop_front();
    m_messages.push_back(std::move(message));
}

void DebugLog::clear()
{
    m_messages.clear();
}

void DebugLog::setCacheLimit(int limit)
{
    m_cacheLimit = std::max(0, limit);
    trim();
}

void DebugLog::setMessageLevel(int level)
{
    switch (level) {
    case DebugMessage::DEBUG:
    case DebugMessage::WARN:
    case DebugMessage::ERROR:
    case DebugMessage::FATAL:
        m_messageLevel = level;
        break;
    default:
        m_messageLevel = DebugMessage::INFO;
    }
    std::erase_if(m_messages, [this](const DebugMessage& m) { return m.type() < m_messageLevel; });
}

void DebugLog::trim()
{
    while (int(m_messages.size()) > m_cacheLimit)
        m_messages.pop_front();
}
