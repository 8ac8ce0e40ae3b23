/*
 * Reads a choice that is either a ChoiceEntry or a plain value: an entry posts its data and shows
 * its label, while a plain value serves as both.
 */
#include "infosheet/ChoiceEntry.h"

bool ChoiceEntry::isEntry(const QVariant& value)
{
    // Only the exact type matches; nothing is converted.
    return value.metaType() == QMetaType::fromType<ChoiceEntry>();
}

QString ChoiceEntry::postedValue(const QVariant& value)
{
    if (isEntry(value))
        return value.value<ChoiceEntry>().data;
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}

QString ChoiceEntry::shownText(const QVariant& value)
{
    if (isEntry(value))
        return value.value<ChoiceEntry>().label;
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}
