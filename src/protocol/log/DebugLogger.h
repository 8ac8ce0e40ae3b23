#pragma once

#include "protocol/log/DebugLog.h"
#include "protocol/log/LogOrigin.h"

#include <type_traits>
#include <utility>

class ClassDebugLogger;

// The system's logger: every message goes to the bounded cache and, at once,
// to the console while it is on.
class DebugLogger {
public:
    static void info(const QString& message, const LogOrigin& origin = {}, const QString& method = {});
    static void debug(const QString& message, const LogOrigin& origin = {}, const QString& method = {});
    static void warn(const QString& message, const LogOrigin& origin = {}, const QString& method = {});
    static void error(const QString& message, const LogOrigin& origin = {}, const QString& method = {});
    // Ignores the threshold.
    static void fatal(const QString& message, const LogOrigin& origin = {}, const QString& method = {});

    // True when a message of this level would be kept or written: logging is
    // on, the threshold lets it through, and the cache keeps messages (the log
    // file reads them there) or the console takes lines.
    static bool isLogging(int level);

    // The same calls with a text made on demand (a callable returning it),
    // for texts that cost something to build, such as masked bodies. Nothing
    // is made unless isLogging(level); when only the cache takes the message,
    // the text is made when the message is first read (the log file, a
    // reader of cacheLog), so the callable owns what it uses (capture by value).
    template <class MakeText, class Origin = LogOrigin>
        requires std::is_invocable_r_v<QString, MakeText&>
    static void info(MakeText&& text, const Origin& origin = {}, const QString& method = {})
    {
        logLazily(DebugMessage::INFO, std::forward<MakeText>(text), origin, method);
    }
    template <class MakeText, class Origin = LogOrigin>
        requires std::is_invocable_r_v<QString, MakeText&>
    static void debug(MakeText&& text, const Origin& origin = {}, const QString& method = {})
    {
        logLazily(DebugMessage::DEBUG, std::forward<MakeText>(text), origin, method);
    }
    template <class MakeText, class Origin = LogOrigin>
        requires std::is_invocable_r_v<QString, MakeText&>
    static void warn(MakeText&& text, const Origin& origin = {}, const QString& method = {})
    {
        logLazily(DebugMessage::WARN, std::forward<MakeText>(text), origin, method);
    }
    template <class MakeText, class Origin = LogOrigin>
        requires std::is_invocable_r_v<QString, MakeText&>
    static void error(MakeText&& text, const Origin& origin = {}, const QString& method = {})
    {
        logLazily(DebugMessage::ERROR, std::forward<MakeText>(text), origin, method);
    }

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

    // Makes every deferred text of the cache now: the secrets they mask are
    // about to change, and a line reads as it would have when logged.
    static void settleCache();

    // Back to a fresh cache with the default settings.
    static void reset();

private:
    template <class MakeText, class Origin>
    static void logLazily(int level, MakeText&& text, const Origin& origin, const QString& method)
    {
        if (isLogging(level))
            logDeferred(level, DebugMessage::MakeText(std::forward<MakeText>(text)), LogOrigin(origin), method);
    }
    static void logDeferred(int level, DebugMessage::MakeText text, const LogOrigin& origin, const QString& method);
    static void log(int level, const QString& message, const LogOrigin& origin, const QString& method);
    static void toConsole(const DebugMessage& message);
};
