#pragma once

#include "protocol/log/ILogger.h"

#include <functional>

// The console lines of TraceLogger, also handed to a hosting page's script
// functions "log.log", "log.debug", "log.warn" and "log.error" when one is set.
class JsLogger : public ILogger {
public:
    static JsLogger* getInstance();

    using ScriptCall = std::function<void(const QString& function, const QString& line)>;
    void setScriptCall(ScriptCall call) { m_call = std::move(call); }

    void log(const QString& text) override;
    void debug(const QString& text) override;
    void warn(const QString& text) override;
    void error(const QString& text) override;
    bool listening() const override;

private:
    void call(const QString& function, const QString& text);
    ScriptCall m_call;
};
