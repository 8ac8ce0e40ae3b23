#include "protocol/log/TraceLogger.h"

#include "protocol/log/CommandLogMask.h"
#include "protocol/util/StringUtils.h"

#include <QtGlobal>

#include <cstdio>

namespace {
TraceLogger::Sink& sink()
{
    static TraceLogger::Sink s;
    return s;
}

bool& enabled()
{
    static bool on = true;
    return on;
}
}

TraceLogger* TraceLogger::getInstance()
{
    static TraceLogger instance;
    return &instance;
}

void TraceLogger::setSink(Sink s)
{
    sink() = std::move(s);
}

void TraceLogger::setConsoleEnabled(bool on)
{
    enabled() = on;
}

bool TraceLogger::consoleEnabled()
{
    return enabled();
}

void TraceLogger::write(const QString& text)
{
    if (!enabled())
        return;
    const QString line = StringUtils::escapeControlCharacters(CommandLogMask::maskSecrets(text));
    if (sink()) {
        sink()(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

void TraceLogger::log(const QString& text)
{
    write(QStringLiteral("        ") + text);
}

void TraceLogger::debug(const QString& text)
{
    write(QStringLiteral("DEBUG : ") + text);
}

void TraceLogger::warn(const QString& text)
{
    write(QStringLiteral("WARN  : ") + text);
}

void TraceLogger::error(const QString& text)
{
    write(QStringLiteral("ERROR : ") + text);
}
