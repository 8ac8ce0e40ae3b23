#include "mapcore/LeadingNumber.h"

#include <QString>

#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
}

double LeadingNumber::read(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (text.mid(i).startsWith(u"Infinity"))
        return (start < n && text[start] == u'-') ? -std::numeric_limits<double>::infinity()
                                                  : std::numeric_limits<double>::infinity();
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while
    // "-." and "." give NaN.
    qsizetype digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return kNaN;
    // An exponent counts only when a digit follows it: "12e+" ends after the 2 and gives 12,
    // "12e3m" gives 12000.
    qsizetype end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            end = j;
        }
    }
    bool ok = false;
    const double value = text.mid(start, end - start).toString().toDouble(&ok);
    return ok ? value : kNaN;
}

double LeadingNumber::readWhole(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    if (trimmed == u"Infinity" || trimmed == u"+Infinity")
        return std::numeric_limits<double>::infinity();
    if (trimmed == u"-Infinity")
        return -std::numeric_limits<double>::infinity();
    for (QChar c : trimmed)
        if (!isDigit(c) && c != u'.' && c != u'-' && c != u'+' && c != u'e' && c != u'E')
            return kNaN;
    bool ok = false;
    const double value = trimmed.toString().toDouble(&ok);
    return ok ? value : kNaN;
}
