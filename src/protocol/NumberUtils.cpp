/*
 * Writes doubles as text in the layout ECMAScript uses for numbers, through one template shared by
 * the char and char16_t versions. The writers return the position after the last character and add
 * no terminator, so the caller supplies a large enough buffer and works out the length.
 */
#include "protocol/NumberUtils.h"

#include <charconv>
#include <cmath>

namespace {

template <class Char>
Char* put(Char* out, const char* text, int count)
{
    for (int i = 0; i < count; ++i)
        *out++ = Char(text[i]);
    return out;
}

template <class Char>
Char* putZeros(Char* out, int count)
{
    for (int i = 0; i < count; ++i)
        *out++ = Char('0');
    return out;
}

template <class Char>
Char* writeNumber(Char* out, double value)
{
    if (std::isnan(value))
        return put(out, "NaN", 3);
    if (std::isinf(value))
        return value > 0 ? put(out, "Infinity", 8) : put(out, "-Infinity", 9);
    // Negative zero also compares equal to 0, so it is written without a sign.
    if (value == 0) {
        *out++ = Char('0');
        return out;
    }
    if (value < 0) {
        *out++ = Char('-');
        value = -value;
    }

    // Shortest round-trip digits, read out of the scientific form "d.ddde±xx".
    char sci[NumberUtils::MAX_TEXT_LENGTH];
    const char* const end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    char digits[NumberUtils::MAX_TEXT_LENGTH];
    int k = 0;
    const char* p = sci;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[k++] = *p;
    const bool negativeExponent = p[1] == '-';
    int exponent = 0;
    for (p += 2; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (negativeExponent)
        exponent = -exponent;
    const int n = exponent + 1; // the decimal point comes after the first n digits

    // 1500 gives digits "15", k = 2 and n = 4, so two zeros follow.
    if (k <= n && n <= 21) {
        out = put(out, digits, k);
        return putZeros(out, n - k);
    }
    // 12.5 gives digits "125" and n = 2, so the point falls after "12".
    if (0 < n && n <= 21) {
        out = put(out, digits, n);
        *out++ = Char('.');
        return put(out, digits + n, k - n);
    }
    // 0.00025 gives digits "25" and n = -3: "0.", three zeros, then the digits.
    if (-6 < n && n <= 0) {
        out = put(out, "0.", 2);
        out = putZeros(out, -n);
        return put(out, digits, k);
    }
    *out++ = Char(digits[0]);
    if (k > 1) {
        *out++ = Char('.');
        out = put(out, digits + 1, k - 1);
    }
    // 1e21 has n = 22 and becomes "1e+21"; 1.5e-7 has n = -6 and becomes "1.5e-7".
    out = put(out, n - 1 >= 0 ? "e+" : "e-", 2);
    char expText[8];
    const char* expEnd = std::to_chars(expText, expText + sizeof expText, std::abs(n - 1)).ptr;
    return put(out, expText, int(expEnd - expText));
}

} // namespace

char* NumberUtils::writeText(char* out, double value)
{
    return writeNumber(out, value);
}

char16_t* NumberUtils::writeText(char16_t* out, double value)
{
    return writeNumber(out, value);
}

QString NumberUtils::toText(double value)
{
    char buf[MAX_TEXT_LENGTH];
    return QString::fromLatin1(buf, writeText(buf, value) - buf);
}
