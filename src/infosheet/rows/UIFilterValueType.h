#pragma once

#include <QString>

// The value types of a field: "fieldType" of a sheet value, "Type" of a
// geocoding field.
class UIFilterValueType {
public:
    UIFilterValueType() = delete;

    static inline const QString DOUBLE = QStringLiteral("double");
    static inline const QString LONG = QStringLiteral("long");
    static inline const QString BOOLEAN = QStringLiteral("boolean");
    static inline const QString BLOB = QStringLiteral("blob");
    static inline const QString INT = QStringLiteral("int");
    static inline const QString DATE = QStringLiteral("date");
    static inline const QString STRING = QStringLiteral("string");
};
