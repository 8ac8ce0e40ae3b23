#pragma once

#include "protocol/DebugLog.h"
#include "protocol/LogOrigin.h"

class ClassDebugLogger;

// The system's logger: every message goes to the bounded cache and, at once,
// to the console.
class DebugLogger {
public:
    static void info(const QString& message, const LogOrigin& origin = {}, const QString& method = {});
    static void debug(const QString& message, const LogOrigin& origin = {}, const QString& method = {});
    static void warn(const QString& message, const LogOrigin& origin = {}, const QString& method = {});
    static void error(const QString& message, const LogOrigin& origin = {}, const QString& method = {});
    // Ignores the threshold.
    static void fatal(const QString& message, const LogOrigin& origin = {}, const QString& method = {});

    static bool debuggingEnabled();
    // Switching logging off empties the cache, opening entry included.
    static void setDebuggingEnabled(bool enabled);
    static int messageLevel();
    static void setMessageLevel(int level);
    static int cacheLimit();
    static void setCacheLimit(int limit);

    static const std::deque<DebugMessage>& cacheLog();
    // Writes every cached message to the console again.
    static void traceQueue();

    static ClassDebugLogger getClassLogger(const LogOrigin& origin);

    // Back to a fresh cache with the default settings.
    static void reset();

private:
    static void log(int level, const QString& message, const LogOrigin& origin, const QString& method);
    static void toConsole(const DebugMessage& message);
};
