#pragma once

#include <QString>

// Names of the patterns a fill can be painted with.
class FillPattern {
public:
    static inline const QString SQUARE = QStringLiteral("SQUARE");
    static inline const QString DIAGONAL = QStringLiteral("DIAGONAL");
};
