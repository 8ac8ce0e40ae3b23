#pragma once

#include <QString>

// Validator kinds, and the kind each field value type gets.
class ValidatorType {
public:
    static inline const QString DATE = QStringLiteral("date");
    static inline const QString NUMBER = QStringLiteral("number");
    static inline const QString INT = QStringLiteral("int");
    static inline const QString STRING = QStringLiteral("string");
    static inline const QString COMBOBOX = QStringLiteral("combobox");

    static inline const QString UNKNOWN_VALUE_TYPE_LOG =
        QStringLiteral("ValidatorType::getValidatorTypeFromValueType: Type de Valeur inconnu ");

    ValidatorType() = delete;

    // The kind for a value type, or a null text for none ("boolean", "blob",
    // an empty type, and, with an error logged, any unknown type).
    static QString getValidatorTypeFromValueType(const QString& valueType);
};
