#pragma once

#include <QString>

// Writes log lines to the console.
class ILogger {
public:
    virtual ~ILogger() = default;
    virtual void log(const QString& text) = 0;
    virtual void debug(const QString& text) = 0;
    virtual void warn(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
};
