/*
 * Holds an operator and its operands in the order they were added; the operands are shared
 * pointers, so one condition can sit in several groups, and nothing here checks for null.
 */
#pragma once

#include "storage/sql/IPredicate.h"

#include <QList>
#include <QString>

#include <memory>

// An AND or OR group of conditions.
class BooleanPredicate : public IPredicate {
public:
    explicit BooleanPredicate(QString op) : m_operator(std::move(op)) {}

    void addPredicate(std::shared_ptr<IPredicate> predicate) { m_predicates.append(std::move(predicate)); }
    const QList<std::shared_ptr<IPredicate>>& getPredicates() const { return m_predicates; }
    const QString& getOperator() const { return m_operator; }

private:
    QString m_operator;
    QList<std::shared_ptr<IPredicate>> m_predicates;
};
