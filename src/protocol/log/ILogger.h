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
    // False when a line written now would go nowhere, so that it need not be built.
    virtual bool listening() const { return true; }
};
