/*
 * Installs a sink in TraceLogger that appends the lines it receives to a list, which tests then
 * search by level prefix or by text.
 */
#pragma once

#include "protocol/log/DebugLogger.h"
#include "protocol/log/TraceLogger.h"

#include <QStringList>

// Captures the console lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        TraceLogger::setSink([this](const QString& line) { lines << line; });
    }
    // Puts in an empty sink, since the installed one holds this object's address.
    ~LogCapture() { TraceLogger::setSink({}); }

    bool has(const QString& level, const QString& text) const
    {
        for (const QString& line : lines)
            if (line.startsWith(level) && line.contains(text))
                return true;
        return false;
    }
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& line : lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }

    QStringList lines;
};
