#pragma once

#include <QString>

// Numbers as the server and the logs read them.
class NumberUtils {
public:
    // The room writeText needs for one double; its texts are shorter.
    static constexpr int MAX_TEXT_LENGTH = 40;

    // The shortest decimal text that reads back to the same double: "." as
    // decimal point, plain notation from 1e-6 up to below 1e21, exponent form
    // outside it ("1e+21", "1e-7"), integral values without a decimal point,
    // negative zero as "0", "NaN", "Infinity" and "-Infinity".
    static QString toText(double value);
    static QString toText(int value) { return QString::number(value); }
    static QString toText(qint64 value) { return QString::number(value); }

    // The text of toText(value) written at out, which has room for
    // MAX_TEXT_LENGTH characters (all of which it may use as scratch);
    // returns the end of the text.
    // Long texts of many numbers are written this way into one buffer.
    static char* writeText(char* out, double value);
    static char16_t* writeText(char16_t* out, double value);
};
