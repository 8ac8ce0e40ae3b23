#pragma once

#include "protocol/DebugLogger.h"
#include "protocol/DebugMessage.h"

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
