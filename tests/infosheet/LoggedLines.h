#pragma once

#include "protocol/log/DebugLogger.h"
#include "protocol/log/DebugMessage.h"

#include <QStringList>

// The cached log messages of one level, in order.
inline QStringList loggedLines(int type)
{
    QStringList lines;
    for (const DebugMessage& m : DebugLogger::cacheLog()) {
        if (m.type() == type)
            lines << m.message();
    }
    return lines;
}
