/*
 * Chooses a validator class from the kind, configures it, puts the matching hint on the control
 * and binds the two. The control is the validator's Qt parent, so it deletes the validator with
 * itself.
 */
#include "infosheet/validation/ValidatorFactory.h"

#include "infosheet/validation/CustomStringValidator.h"
#include "infosheet/validation/DateValidator.h"
#include "infosheet/validation/NumberValidator.h"
#include "infosheet/validation/StringValidator.h"
#include "infosheet/validation/ValidatorType.h"

#include "protocol/log/DebugLogger.h"

#include <QWidget>

InputValidator* ValidatorFactory::createValidator(const QString& kind, QWidget* control, const QString& property,
                                                  const std::optional<ValidatorOptions>& options)
{
    // Must come first: the control is dereferenced below, even for an unknown kind.
    if (!control) {
        DebugLogger::error(QStringLiteral("Aucun contrôle à valider pour le type ") + kind, "ValidatorFactory",
                           "createValidator");
        return nullptr;
    }
    InputValidator* validator = nullptr;
    QString hint;
    if (kind == ValidatorType::DATE) {
        auto* date = new DateValidator(control);
        date->setInputFormat(DATE_FORMAT);
        validator = date;
        hint = DATE_HINT;
    } else if (kind == ValidatorType::NUMBER || kind == ValidatorType::INT) {
        // Both number kinds share one class and differ in domain: "12.5" passes as NUMBER but gets
        // INTEGER_ERROR as INT.
        auto* number = new NumberValidator(control);
        number->setDomain(kind == ValidatorType::INT ? NumberValidator::Domain::Int : NumberValidator::Domain::Real);
        // The decimal separator keeps its default point, so "1 234.5" is accepted as a decimal
        // number and "1,234" is refused for its comma.
        number->setThousandsSeparator(THOUSANDS_SEPARATOR);
        validator = number;
        hint = kind == ValidatorType::INT ? INT_HINT : NUMBER_HINT;
    } else if (kind == ValidatorType::STRING) {
        validator = new StringValidator(control);
        hint = STRING_HINT;
    } else if (kind == ValidatorType::COMBOBOX) {
        validator = new CustomStringValidator(control);
        hint = STRING_HINT;
    } else {
        DebugLogger::error(UNKNOWN_KIND_LOG + (kind.isNull() ? QStringLiteral("null") : kind), "ValidatorFactory",
                           "createValidator");
        // Removes a hint that an earlier call may have left on the control.
        control->setToolTip(QString());
        return nullptr;
    }
    control->setToolTip(hint);
    validator->bind(control, property);
    // Without options the field is optional, so an empty value passes.
    const bool required = options && options->required;
    validator->setRequired(required);
    if (required)
        validator->setRequiredFieldError(REQUIRED_FIELD_ERROR);
    return validator;
}
