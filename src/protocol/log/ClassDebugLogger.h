/*
 * Fixes the origin once at construction, so that a class passes only the message and, if it likes,
 * the method name.
 */
#pragma once

#include "protocol/log/LogOrigin.h"

// A logger bound to one class as origin.
class ClassDebugLogger {
public:
    explicit ClassDebugLogger(LogOrigin origin) : m_origin(std::move(origin)) {}

    void info(const QString& message, const QString& method = {}) const;
    void debug(const QString& message, const QString& method = {}) const;
    void warn(const QString& message, const QString& method = {}) const;
    void error(const QString& message, const QString& method = {}) const;
    void fatal(const QString& message, const QString& method = {}) const;

private:
    // Held by value, so the LogOrigin passed in need not outlive the logger.
    LogOrigin m_origin;
};
