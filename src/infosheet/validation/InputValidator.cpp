/*
 * Reads a bound property and judges it in two steps: emptiness first, then checkValue, which
 * subclasses override with their rules.
 */
#include "infosheet/validation/InputValidator.h"

InputValidator::InputValidator(QObject* parent) : QObject(parent) {}

InputValidator::~InputValidator() = default;

void InputValidator::bind(QObject* source, const QString& property)
{
    m_source = source;
    m_property = property;
}

InputValidator::Result InputValidator::validate() const
{
    // Stays invalid when the control is gone or no property is named; the default isEmptyValue
    // takes that as empty.
    QVariant value;
    if (m_source && !m_property.isEmpty())
        value = m_source->property(m_property.toUtf8().constData());
    return validateValue(value);
}

InputValidator::Result InputValidator::validateValue(const QVariant& value) const
{
    if (isEmptyValue(value)) {
        if (m_required)
            return {false, m_requiredFieldError};
        return {};
    }
    const QString message = checkValue(value);
    // Null means success, so an empty but non-null message would still count as a failure.
    if (message.isNull())
        return {};
    return {false, message};
}

bool InputValidator::isEmptyValue(const QVariant& value) const
{
    return !value.isValid() || value.toString().trimmed().isEmpty();
}

QString InputValidator::checkValue(const QVariant&) const
{
    return {};
}
