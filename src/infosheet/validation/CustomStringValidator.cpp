/*
 * Judges emptiness on the value a choice would post; the inherited validation does the rest.
 */
#include "infosheet/validation/CustomStringValidator.h"

#include "infosheet/rows/ChoiceEntry.h"

CustomStringValidator::CustomStringValidator(QObject* parent) : StringValidator(parent) {}

bool CustomStringValidator::isEmptyValue(const QVariant& value) const
{
    return ChoiceEntry::postedValue(value).trimmed().isEmpty();
}
