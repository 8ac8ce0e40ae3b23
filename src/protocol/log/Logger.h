#pragma once

#include "protocol/log/ILogger.h"

// The console layer: forwards to TraceLogger, or to JsLogger after useJsLog().
class Logger : public ILogger {
public:
    static Logger* getInstance();

    void useJsLog();
    void useTraceLog();

    void log(const QString& text) override { m_target->log(text); }
    void debug(const QString& text) override { m_target->debug(text); }
    void warn(const QString& text) override { m_target->warn(text); }
    void error(const QString& text) override { m_target->error(text); }
    bool listening() const override { return m_target->listening(); }

private:
    Logger();
    ILogger* m_target;
};
