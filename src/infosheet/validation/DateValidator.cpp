/*
 * Checks a typed date by walking the format and the text side by side, after tests on the
 * characters and the length. The first failure wins, in the order characters, layout, year, month,
 * day.
 */
#include "infosheet/validation/DateValidator.h"

namespace {
bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int month, int year)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}
}

DateValidator::DateValidator(QObject* parent) : InputValidator(parent) {}

QString DateValidator::checkValue(const QVariant& value) const
{
    // Checked as it will be sent: a line feed or blank around the value is refused, not dropped.
    const QString text = value.toString();
    const QString format = m_inputFormat.toUpper();

    // Whatever is not D, M or Y in the format is a separator; DD/MM/YYYY yields just the slash.
    QString separators;
    for (QChar c : format) {
        if (c != u'D' && c != u'M' && c != u'Y' && !separators.contains(c))
            separators.append(c);
    }
    for (QChar c : text) {
        if (!isAsciiDigit(c) && !separators.contains(c))
            return INVALID_CHAR_ERROR;
    }
    // Equal lengths let the loop below index both strings with the same i.
    if (text.size() != format.size())
        return FORMAT_ERROR;

    int day = 0;
    int month = 0;
    int year = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar f = format.at(i);
        const QChar c = text.at(i);
        // The format letter picks the part that takes the digit: 29/02/2023 gives 29, 2 and 2023,
        // then fails because that February has 28 days.
        int* part = f == u'D' ? &day : f == u'M' ? &month : f == u'Y' ? &year : nullptr;
        if (!part) {
            if (c != f)
                return FORMAT_ERROR;
            continue;
        }
        if (!isAsciiDigit(c))
            return FORMAT_ERROR;
        *part = *part * 10 + (c.unicode() - u'0');
    }
    if (year < 0 || year > 9999)
        return WRONG_YEAR_ERROR;
    if (month < 1 || month > 12)
        return WRONG_MONTH_ERROR;
    // The month range must be checked before this, as daysInMonth indexes its table with month -
    // 1.
    if (day < 1 || day > daysInMonth(month, year))
        return WRONG_DAY_ERROR;
    return {};
}
