#pragma once

#include "protocol/log/ILogger.h"

#include <functional>

// Console lines with their level prefixes.
class TraceLogger : public ILogger {
public:
    static TraceLogger* getInstance();

    void log(const QString& text) override;
    void debug(const QString& text) override;
    void warn(const QString& text) override;
    void error(const QString& text) override;
    bool listening() const override { return consoleEnabled(); }

    // Where the lines go; the debug output by default. Tests capture them here.
    using Sink = std::function<void(const QString& line)>;
    static void setSink(Sink sink);
    static void write(const QString& line);

    // Switched off, the console takes no line at all (a host where nobody
    // reads the output); the log cache still gets every message.
    static void setConsoleEnabled(bool enabled);
    static bool consoleEnabled();
};
