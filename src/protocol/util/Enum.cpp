/*
 * Looks up a constant's name by its text value, first match winning, and compares by class and
 * value, so equal texts in different enumerations stay unequal.
 */
#include "protocol/util/Enum.h"

#include <typeinfo>

QString Enum::name() const
{
    for (const Constant& c : constants())
        if (c.constant->value() == m_value)
            return c.name;
    return QString();
}

bool Enum::operator==(const Enum& other) const
{
    return typeid(*this) == typeid(other) && m_value == other.m_value;
}

const QList<Enum::Constant>& Enum::constants() const
{
    static const QList<Constant> none;
    return none;
}
