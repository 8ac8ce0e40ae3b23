#pragma once

#include "protocol/log/DebugMessage.h"

#include <deque>

// The bounded cache of the latest messages, oldest first, opened by one
// system entry.
class DebugLog {
public:
    static constexpr int DEFAULT_CACHE_LIMIT = 500;
    static inline const QString OPENING_TEXT = QStringLiteral("*** START MESSAGE CACHE ***");

    DebugLog();

    void add(DebugMessage message);
    void clear();

    int cacheLimit() const { return m_cacheLimit; }
    void setCacheLimit(int limit);

    int messageLevel() const { return m_messageLevel; }
    // DEBUG, WARN, ERROR and FATAL are taken, anything else means INFO; cached
    // entries below the new threshold are dropped (the opening entry stays).
    void setMessageLevel(int level);

    const std::deque<DebugMessage>& messages() const { return m_messages; }

private:
    void trim();

    std::deque<DebugMessage> m_messages;
    int m_cacheLimit = DEFAULT_CACHE_LIMIT;
    int m_messageLevel = DebugMessage::INFO;
};
