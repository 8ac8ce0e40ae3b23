#pragma once

#include <QString>

// 32-bit integers as texts of bits and back.
class BinaryUtil {
public:
    // Always 32 characters, most significant bit first; negatives in two's complement.
    static QString convertToBinary(qint32 value);
    // Leading blanks and a sign allowed; stops at the first non-binary digit;
    // keeps the low 32 bits. No digit gives 0.
    static qint32 convertToDecimal(const QString& text);
};
