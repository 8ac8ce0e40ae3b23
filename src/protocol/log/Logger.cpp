#include "protocol/log/Logger.h"

#include "protocol/log/JsLogger.h"
#include "protocol/log/TraceLogger.h"

Logger::Logger() : m_target(TraceLogger::getInstance()) {}

Logger* Logger::getInstance()
{
    static Logger instance;
    return &instance;
}

void Logger::useJsLog()
{
    m_target = JsLogger::getInstance();
}

void Logger::useTraceLog()
{
    m_target = TraceLogger::getInstance();
}
