#pragma once

#include "protocol/net/IFormatterFactory.h"

#include <QString>

// Chooses, once, the command builder of the protocol version in use and
// holds it for the whole run.
class FormatterFactory {
public:
    static inline const QString V41 = QStringLiteral("V4.1");
    static inline const QString V43 = QStringLiteral("V4.3");
    // Read at the first getInstance() only.
    static inline QString VERSION = QStringLiteral("V4.3");

    // The single builder; nullptr (and an error line) for an unknown version,
    // in which case the next call tries again.
    static IFormatterFactory* getInstance();

    // Drops the builder and restores VERSION (tests).
    static void reset();
};
