#include "protocol/log/JsLogger.h"

#include "protocol/log/TraceLogger.h"

JsLogger* JsLogger::getInstance()
{
    static JsLogger instance;
    return &instance;
}

void JsLogger::call(const QString& function, const QString& text)
{
    if (m_call)
        m_call(function, text);
}

void JsLogger::log(const QString& text)
{
    TraceLogger::getInstance()->log(text);
    call(QStringLiteral("log.log"), text);
}

void JsLogger::debug(const QString& text)
{
    TraceLogger::getInstance()->debug(text);
    call(QStringLiteral("log.debug"), text);
}

void JsLogger::warn(const QString& text)
{
    TraceLogger::getInstance()->warn(text);
    call(QStringLiteral("log.warn"), text);
}

void JsLogger::error(const QString& text)
{
    TraceLogger::getInstance()->error(text);
    call(QStringLiteral("log.error"), text);
}

bool JsLogger::listening() const
{
    return m_call || TraceLogger::getInstance()->listening();
}
