/*
 * Names a column as a condition operand; the name is kept raw, and PredicatePrinter quotes it when
 * printing.
 */
#pragma once

#include "storage/sql/IExpression.h"

#include <QString>

// A column of the store's table.
class FieldExpression : public IExpression {
public:
    explicit FieldExpression(QString fieldName) : m_fieldName(std::move(fieldName)) {}
    const QString& fieldName() const { return m_fieldName; }

private:
    QString m_fieldName;
};
