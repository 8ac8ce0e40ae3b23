#pragma once

#include "storage/sql/IExpression.h"
#include "storage/sql/IPredicate.h"

#include <QString>

#include <memory>

// Operator with a column on the left and, as a rule, a value on the right.
class ComparePredicate : public IPredicate {
public:
    explicit ComparePredicate(QString op) : m_operator(std::move(op)) {}

    void setLeft(std::shared_ptr<IExpression> left) { m_left = std::move(left); }
    void setRight(std::shared_ptr<IExpression> right) { m_right = std::move(right); }
    const IExpression* getLeftExpr() const { return m_left.get(); }
    const IExpression* getRightExpr() const { return m_right.get(); }
    const QString& getOperator() const { return m_operator; }

private:
    QString m_operator;
    std::shared_ptr<IExpression> m_left;
    std::shared_ptr<IExpression> m_right;
};
