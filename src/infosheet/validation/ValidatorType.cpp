#include "infosheet/validation/ValidatorType.h"

#include "protocol/log/DebugLogger.h"

QString ValidatorType::getValidatorTypeFromValueType(const QString& valueType)
{
    if (valueType.isEmpty())
        return {};
    if (valueType == QLatin1String("date"))
        return DATE;
    if (valueType == QLatin1String("double"))
        return NUMBER;
    if (valueType == QLatin1String("int") || valueType == QLatin1String("long"))
        return INT;
    if (valueType == QLatin1String("string"))
        return STRING;
    if (valueType == QLatin1String("boolean") || valueType == QLatin1String("blob"))
        return {};
    DebugLogger::error(UNKNOWN_VALUE_TYPE_LOG + valueType, "ValidatorType", "getValidatorTypeFromValueType");
    return {};
}
