/*
 * Holds the operator texts that conditions carry. PredicatePrinter writes such a text into the SQL
 * as it stands, and also compares it with IN, NOT_IN and EXISTS to choose the form to print, so
 * the spelling, the capitals and the single space in NOT IN matter.
 */
#pragma once

#include <QString>

// Operator texts of the conditions.
class Operator {
public:
    static inline const QString LESS_THAN = QStringLiteral("<");
    static inline const QString LESS_THAN_OR_EQUAL_TO = QStringLiteral("<=");
    static inline const QString GREATER_THAN = QStringLiteral(">");
    static inline const QString GREATER_THAN_OR_EQUAL_TO = QStringLiteral(">=");
    static inline const QString EQUALS_TO = QStringLiteral("=");
    static inline const QString NOT_EQUALS_TO = QStringLiteral("!=");
    static inline const QString NOT_IN = QStringLiteral("NOT IN");
    static inline const QString IN = QStringLiteral("IN");
    static inline const QString EXISTS = QStringLiteral("EXISTS");
    static inline const QString LIKE = QStringLiteral("LIKE");
    static inline const QString AND = QStringLiteral("AND");
    static inline const QString OR = QStringLiteral("OR");
};
