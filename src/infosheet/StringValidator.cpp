#include "infosheet/StringValidator.h"

StringValidator::StringValidator(QObject* parent) : InputValidator(parent) {}

QString StringValidator::checkValue(const QVariant& value) const
{
    const qsizetype length = value.toString().length();
    if (m_maxLength >= 0 && length > m_maxLength)
        return TOO_LONG_ERROR;
    if (m_minLength >= 0 && length < m_minLength)
        return TOO_SHORT_ERROR;
    return {};
}
