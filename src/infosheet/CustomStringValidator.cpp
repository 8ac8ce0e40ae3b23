/*
 * Passes values to the string validator as text, with null and invalid ones as an empty string.
 */
#include "infosheet/CustomStringValidator.h"

CustomStringValidator::CustomStringValidator(QObject* parent) : StringValidator(parent) {}

QString CustomStringValidator::itemText(const QVariant& item)
{
    if (!item.isValid() || item.isNull())
        return QStringLiteral("");
    return item.toString();
}

bool CustomStringValidator::isEmptyValue(const QVariant& value) const
{
    // Trimming makes a value of spaces only count as empty.
    return itemText(value).trimmed().isEmpty();
}

QString CustomStringValidator::checkValue(const QVariant& value) const
{
    return StringValidator::checkValue(itemText(value));
}
