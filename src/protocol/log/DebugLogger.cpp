/*
 * Runs all logging through one process-wide State, created at first use. A ready text goes through
 * log(), which checks the switch, the threshold and whether the console or the cache takes it. A
 * text made on demand reaches logDeferred() only after isLogging() has made the same checks. Both
 * print before they cache.
 */
#include "protocol/log/DebugLogger.h"

#include "protocol/log/ClassDebugLogger.h"
#include "protocol/log/Logger.h"

#include <memory>

namespace {
struct State {
    std::unique_ptr<DebugLog> log = std::make_unique<DebugLog>();
    bool enabled = true;
};

State& state()
{
    static State s;
    return s;
}
}

void DebugLogger::info(const QString& message, const LogOrigin& origin, const QString& method)
{
    log(DebugMessage::INFO, message, origin, method);
}

void DebugLogger::debug(const QString& message, const LogOrigin& origin, const QString& method)
{
    log(DebugMessage::DEBUG, message, origin, method);
}

void DebugLogger::warn(const QString& message, const LogOrigin& origin, const QString& method)
{
    log(DebugMessage::WARN, message, origin, method);
}

void DebugLogger::error(const QString& message, const LogOrigin& origin, const QString& method)
{
    log(DebugMessage::ERROR, message, origin, method);
}

void DebugLogger::fatal(const QString& message, const LogOrigin& origin, const QString& method)
{
    log(DebugMessage::FATAL, message, origin, method);
}

void DebugLogger::log(int level, const QString& message, const LogOrigin& origin, const QString& method)
{
    State& s = state();
    if (!s.enabled)
        return;
    if (level != DebugMessage::FATAL && level < s.log->messageLevel())
        return;
    const bool console = Logger::getInstance()->listening();
    const bool cached = s.log->cacheLimit() > 0;
    // Leaves before the message is built, as building it masks and escapes the text.
    if (!console && !cached)
        return;
    DebugMessage m(QDateTime::currentDateTime(), message, level, origin.className(),
                   origin.classNameQualified(), method.isEmpty() ? QString() : method);
    if (console)
        toConsole(m);
    // Comes after the console, because the move empties the message that toConsole() reads.
    if (cached)
        s.log->add(std::move(m));
}

void DebugLogger::logDeferred(int level, DebugMessage::MakeText text, const LogOrigin& origin, const QString& method)
{
    State& s = state();
    const QString methodName = method.isEmpty() ? QString() : method;
    if (Logger::getInstance()->listening()) {
        // The console writes the line now: the text is needed now.
        DebugMessage m(QDateTime::currentDateTime(), text(), level, origin.className(), origin.classNameQualified(),
                       methodName);
        toConsole(m);
        // With a cache limit of 0, add() drops the message after it was printed.
        s.log->add(std::move(m));
        return;
    }
    // Only the milliseconds and the callable are stored, so a message pushed out of the cache
    // unread never costs its text.
    s.log->add(DebugMessage(QDateTime::currentMSecsSinceEpoch(), std::move(text), level, origin.className(),
                            origin.classNameQualified(), methodName));
}

void DebugLogger::settleCache()
{
    // settle() fills in the text even through a const reference. A callable must not log while it
    // runs here, as add() would change the deque under this loop.
    for (const DebugMessage& m : state().log->messages())
        m.settle();
}

bool DebugLogger::isLogging(int level)
{
    const State& s = state();
    if (!s.enabled)
        return false;
    // These tests match those in log(); change both together, or ready and deferred texts would be
    // filtered differently.
    if (level != DebugMessage::FATAL && level < s.log->messageLevel())
        return false;
    return s.log->cacheLimit() > 0 || Logger::getInstance()->listening();
}

void DebugLogger::toConsole(const DebugMessage& m)
{
    Logger* console = Logger::getInstance();
    switch (m.type()) {
    case DebugMessage::INFO:
    case DebugMessage::DEBUG:
        console->log(m.fullMessage());
        break;
    case DebugMessage::WARN:
        console->warn(m.fullMessage());
        break;
    case DebugMessage::ERROR:
    case DebugMessage::FATAL:
        console->error(m.fullMessage());
        break;
    default:
        break; // the opening entry stays off the console
    }
}

bool DebugLogger::debuggingEnabled()
{
    return state().enabled;
}

void DebugLogger::setDebuggingEnabled(bool enabled)
{
    state().enabled = enabled;
    // Switching logging on again does not bring the opening entry back; reset() does.
    if (!enabled)
        state().log->clear();
}

int DebugLogger::messageLevel()
{
    return state().log->messageLevel();
}

void DebugLogger::setMessageLevel(int level)
{
    state().log->setMessageLevel(level);
}

int DebugLogger::cacheLimit()
{
    return state().log->cacheLimit();
}

void DebugLogger::setCacheLimit(int limit)
{
    state().log->setCacheLimit(limit);
}

// The reference shows the live cache: later messages change it, and it must not be used after
// reset(), which replaces the log.
const std::deque<DebugMessage>& DebugLogger::cacheLog()
{
    return state().log->messages();
}

void DebugLogger::traceQueue()
{
    // Printing a deferred message makes its text, which the cached entry then keeps.
    for (const DebugMessage& m : state().log->messages())
        toConsole(m);
}

ClassDebugLogger DebugLogger::getClassLogger(const LogOrigin& origin)
{
    return ClassDebugLogger(origin);
}

void DebugLogger::reset()
{
    State& s = state();
    // A new DebugLog restores the opening entry, the limit and the threshold in one step.
    s.log = std::make_unique<DebugLog>();
    s.enabled = true;
}
