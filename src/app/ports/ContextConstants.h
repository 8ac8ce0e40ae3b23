#pragma once

#include <QString>

// Contexts of an information-sheet screen.
class ContextConstants {
public:
    // Opened without options.
    static inline const QString NEW_VIEW = QStringLiteral("NEW_VIEW");
};
