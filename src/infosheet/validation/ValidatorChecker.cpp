/*
 * Runs the collected validators in the order they were added and gathers their failures into one
 * message, which is kept, shown and logged.
 */
#include "infosheet/validation/ValidatorChecker.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/ui/VyAlert.h"

void ValidatorChecker::addValidator(InputValidator* validator, const QString& name)
{
    if (!validator)
        return;
    m_holders.append(ValidatorHolder(validator, name));
}

bool ValidatorChecker::checkValidation()
{
    QString message = FAILED_HEADER;
    bool valid = true;
    for (const ValidatorHolder& holder : m_holders) {
        // A holder left without its validator is skipped and does not fail the check.
        if (!holder.validator)
            continue;
        const InputValidator::Result result = holder.validator->validate();
        if (result.valid)
            continue;
        valid = false;
        message += holder.name + QStringLiteral(": ") + result.message + QLatin1Char('\n');
    }
    if (valid) {
        // Drops the text of an earlier failed call, so the stored message matches the latest
        // result.
        m_failureMessage = QString();
        return true;
    }
    m_failureMessage = message;
    VyAlert::info(message);
    DebugLogger::error(message, "ValidatorChecker", "checkValidation");
    return false;
}
