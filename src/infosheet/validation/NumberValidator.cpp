/*
 * Scans the text once to sort its characters into digits, separators and a leading minus, then
 * checks the grouping of the whole part. The text is never converted to a number, so its magnitude
 * is not limited.
 */
#include "infosheet/validation/NumberValidator.h"

#include <algorithm>

NumberValidator::NumberValidator(QObject* parent) : InputValidator(parent) {}

QString NumberValidator::checkValue(const QVariant& value) const
{
    // Checked as it will be sent: a line feed or blank around the value is refused, not dropped.
    const QString text = value.toString();
    const QString& decimal = m_decimalSeparator;
    const QString& thousands = m_thousandsSeparator;

    bool hasDigit = false;
    int decimalCount = 0;
    // Steps by a separator's full length, so separators may have several characters. The decimal
    // one is tried first and wins if both are the same.
    for (qsizetype i = 0; i < text.size();) {
        const QStringView rest = QStringView(text).mid(i);
        if (isAsciiDigit(text.at(i))) {
            hasDigit = true;
            ++i;
        } else if (!decimal.isEmpty() && rest.startsWith(decimal)) {
            ++decimalCount;
            i += decimal.size();
        } else if (!thousands.isEmpty() && rest.startsWith(thousands)) {
            i += thousands.size();
        } else if (i == 0 && text.at(i) == u'-') {
            ++i;
        } else {
            return INVALID_CHAR_ERROR;
        }
    }
    // Refuses texts such as a lone minus or a lone separator, which pass the scan.
    if (!hasDigit)
        return INVALID_CHAR_ERROR;
    if (decimalCount > 1)
        return DECIMAL_POINT_COUNT_ERROR;
    if (decimalCount == 1 && m_domain == Domain::Int)
        return INTEGER_ERROR;

    QStringView integerPart(text);
    if (integerPart.startsWith(u'-'))
        integerPart = integerPart.mid(1);
    // The scan accepts thousands separators anywhere, so the fraction is checked apart. An empty
    // side is fine: ".5" and "5." both pass as real numbers.
    if (decimalCount == 1) {
        const qsizetype at = integerPart.indexOf(decimal);
        const QStringView fraction = integerPart.mid(at + decimal.size());
        integerPart = integerPart.left(at);
        // Thousands groups belong to the whole part only.
        if (!std::all_of(fraction.begin(), fraction.end(), isAsciiDigit))
            return INVALID_CHAR_ERROR;
    }
    if (thousands.isEmpty() || !integerPart.contains(thousands))
        return {};
    const QList<QStringView> groups = integerPart.split(thousands);
    if (groups.first().isEmpty())
        return SEPARATION_ERROR;
    // With a space as separator, "1 234 567" splits into 1, 234 and 567 and passes, while "12 34"
    // fails on its second group.
    for (qsizetype g = 1; g < groups.size(); ++g) {
        if (groups.at(g).size() != 3)
            return SEPARATION_ERROR;
    }
    return {};
}
