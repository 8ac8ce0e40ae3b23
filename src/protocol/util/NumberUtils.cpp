#include "protocol/util/NumberUtils.h"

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

// Sixteen characters at once, whatever the length that counts: the room
// of a number's text allows it, and fixed copies run a lane at a time.
template <class Char>
void put16(Char* out, const char* text)
{
    for (int i = 0; i < 16; ++i)
        out[i] = Char(static_cast<unsigned char>(text[i]));
}

template <class Char>
Char* putZeros(Char* out, int count)
{
    for (int i = 0; i < count; ++i)
        *out++ = Char('0');
    return out;
}

// Map coordinates and sizes mostly have a few decimals. Such a value is the
// quotient of an integer m of at most 15 digits by 10^6, and its shortest
// text is that quotient: no two decimals of 15 digits or fewer read back to
// one double, so no shorter text reads back to it. Written straight from m,
// without the digit search; any other value (value > 0) gives nullptr.
template <class Char>
Char* writeFewDecimals(Char* out, double value)
{
    constexpr double scale = 1e6;
    if (!(value < 1e9))
        return nullptr;
    // When there is an m, value * scale is off it by about 2^-52 of itself
    // at most, so rounding finds it (by truncation: a call to the rounding
    // functions costs more than the rest), and nearly every other value
    // fails the first test, which spares it the division.
    const double scaled = value * scale;
    const auto m = static_cast<qint64>(scaled + 0.5);
    if (std::fabs(scaled - double(m)) > scaled * 0x1p-51 || m == 0 || double(m) / scale != value)
        return nullptr;
    quint64 whole = quint64(m) / 1000000;
    quint32 fraction = quint32(quint64(m) % 1000000);
    char digits[10];
    int count = 0;
    do {
        digits[count++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (count)
        *out++ = Char(digits[--count]);
    if (fraction) {
        *out++ = Char('.');
        int width = 6;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --width;
        }
        for (int i = width - 1; i >= 0; --i) {
            out[i] = Char('0' + fraction % 10);
            fraction /= 10;
        }
        out += width;
    }
    return out;
}

template <class Char>
Char* writeNumber(Char* out, double value)
{
    if (std::isnan(value))
        return put(out, "NaN", 3);
    if (std::isinf(value))
        return value > 0 ? put(out, "Infinity", 8) : put(out, "-Infinity", 9);
    if (value == 0) {
        *out++ = Char('0');
        return out;
    }
    if (value < 0) {
        *out++ = Char('-');
        value = -value;
    }
    if (Char* end = writeFewDecimals(out, value))
        return end;

    // Shortest round-trip digits, read in place out of the scientific form
    // "d.ddde±xx" (no point when there is one digit).
    char sci[48] = {};
    const char* const end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char* e = sci + 1;
    while (*e != 'e')
        ++e;
    const char* const more = sci + 2; // the digits after the first
    const int k = e == sci + 1 ? 1 : int(e - more) + 1;
    int exponent = 0;
    for (const char* p = e + 2; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    const int n = (e[1] == '-' ? -exponent : exponent) + 1; // the point comes after the first n digits

    if (0 < n && n <= 21) {
        *out++ = Char(sci[0]);
        if (k <= n) {
            out = put(out, more, k - 1);
            return putZeros(out, n - k);
        }
        if (n <= 16) {
            put16(out, more);
            out[n - 1] = Char('.');
            put16(out + n, more + n - 1);
            return out + k;
        }
        out = put(out, more, n - 1);
        *out++ = Char('.');
        return put(out, more + n - 1, k - n);
    }
    if (-6 < n && n <= 0) {
        out = put(out, "0.", 2);
        out = putZeros(out, -n);
        *out++ = Char(sci[0]);
        return put(out, more, k - 1);
    }
    // The exponent form is to_chars' own, less the padding zero of "e+05".
    *out++ = Char(sci[0]);
    if (k > 1) {
        *out++ = Char('.');
        out = put(out, more, k - 1);
    }
    *out++ = Char('e');
    *out++ = Char(e[1]);
    const char* digit = e + 2;
    if (*digit == '0' && digit + 1 < end)
        ++digit;
    return put(out, digit, int(end - digit));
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
