#pragma once

#include <QStringView>

// Reads numbers out of loosely written texts, as coordinates typed by users
// and servers come.
class LeadingNumber {
public:
    // Leading white space skipped, then the longest prefix that forms a decimal
    // number (sign, digits, point, exponent); NaN when there is none.
    static double read(QStringView text);
    // The whole text, trimmed, as one number: an empty text gives 0, anything
    // that is not a number NaN.
    static double readWhole(QStringView text);
};
