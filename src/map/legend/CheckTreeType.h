#pragma once

#include <QString>

// Tick states of a legend entry.
class CheckTreeType {
public:
    static inline const QString CHECKED = QStringLiteral("checked");
    static inline const QString UNCHECKED = QStringLiteral("unchecked");
    static inline const QString SCHRODINGER = QStringLiteral("schrodinger");
};
