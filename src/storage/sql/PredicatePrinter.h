#pragma once

#include "storage/sql/IPredicate.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class BooleanPredicate;
class ComparePredicate;
class IExpression;

// Prints one condition tree as the text that follows the table name of a
// SELECT, UPDATE or DELETE, with one named parameter per value. Parameter
// names depend only on the tree's shape and columns, so the same shape gives
// the same text and reuses its prepared statement.
class PredicatePrinter {
public:
    static inline const QString WHERE_SUFFIX = QStringLiteral("_clausewhere_");

    explicit PredicatePrinter(std::shared_ptr<IPredicate> root = {});

    // Row limit, -1 for none.
    int limit = -1;

    // WHERE text then LIMIT text; printed once, later calls give the same text.
    QString toString();
    QString whereText();
    QString limitText() const;
    // The parameters printed so far; empty before the first comparison.
    const QVariantMap& mapFieldValue() const { return m_map; }
    bool hasParameters() const { return m_hasParameters; }

    QString booleanPredicateToString(const BooleanPredicate& group);
    QString comparePredicateToString(const ComparePredicate& compare);
    // A column gives its quoted name, a value its text form, anything else "".
    static QString expressionToString(const IExpression* expression);

    // False when the tree would put a value into the text or names no column
    // where one is needed; such a printer must not reach a statement.
    bool isValid();
    const QString& errorText();
    // Every column the tree names.
    QStringList fieldNames() const;
    bool isEmpty() const { return !m_root; }

    // How a value is bound: texts unchanged, numbers in their shortest
    // decimal form, flags as "true" or "false", null as SQL null.
    static QVariant parameterValue(const QVariant& value);

private:
    void print();
    QString memberToString(const IPredicate* predicate, bool nested);
    QString addParameter(const QString& base, const QVariant& value);
    void fail(const QString& error);

    std::shared_ptr<IPredicate> m_root;
    QVariantMap m_map;
    bool m_hasParameters = false;
    int m_counter = 0;
    bool m_printed = false;
    QString m_where;
    QString m_error;
};
