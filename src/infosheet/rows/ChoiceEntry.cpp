#include "infosheet/rows/ChoiceEntry.h"

namespace {

// A text as it is, the given part of an entry, null for nothing.
QString textOf(const QVariant& value, QString ChoiceEntry::*part)
{
    if (ChoiceEntry::isEntry(value))
        return value.value<ChoiceEntry>().*part;
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}

} // namespace

bool ChoiceEntry::isEntry(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<ChoiceEntry>();
}

QString ChoiceEntry::postedValue(const QVariant& value)
{
    return textOf(value, &ChoiceEntry::data);
}

QString ChoiceEntry::shownText(const QVariant& value)
{
    return textOf(value, &ChoiceEntry::label);
}
