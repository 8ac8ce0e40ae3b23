/*
 * Forwards each message to the static DebugLogger call of the same level and adds the stored
 * origin. There is no threshold or cache here, so the settings of DebugLogger apply to every class
 * logger at once.
 */
#include "protocol/log/ClassDebugLogger.h"

#include "protocol/log/DebugLogger.h"

void ClassDebugLogger::info(const QString& message, const QString& method) const
{
    DebugLogger::info(message, m_origin, method);
}

void ClassDebugLogger::debug(const QString& message, const QString& method) const
{
    DebugLogger::debug(message, m_origin, method);
}

void ClassDebugLogger::warn(const QString& message, const QString& method) const
{
    DebugLogger::warn(message, m_origin, method);
}

void ClassDebugLogger::error(const QString& message, const QString& method) const
{
    DebugLogger::error(message, m_origin, method);
}

void ClassDebugLogger::fatal(const QString& message, const QString& method) const
{
    DebugLogger::fatal(message, m_origin, method);
}
