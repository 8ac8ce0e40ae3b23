/*
 * Turns a condition tree into WHERE text with named parameters and collects their values in a map
 * for binding. The first call to toString, whereText, isValid or errorText prints the tree; later
 * calls reuse the text, map and error. Printing goes down through memberToString, which sends
 * groups and comparisons to their own methods, and addParameter names each value. An error does
 * not stop the printing: fail records it and text is still built, so isValid has to be asked
 * before the text is used.
 */
#include "storage/sql/PredicatePrinter.h"

#include "protocol/util/NumberUtils.h"
#include "protocol/util/StringUtils.h"
#include "storage/sql/BooleanPredicate.h"
#include "storage/sql/ComparePredicate.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/LiteralPredicate.h"
#include "storage/sql/Operator.h"
#include "storage/sql/TableStructure.h"

#include <functional>

PredicatePrinter::PredicatePrinter(std::shared_ptr<IPredicate> root) : m_root(std::move(root)) {}

QString PredicatePrinter::toString()
{
    return whereText() + limitText();
}

QString PredicatePrinter::whereText()
{
    print();
    return m_where;
}

QString PredicatePrinter::limitText() const
{
    // Read at each call and not cached, so a limit changed after printing still counts. 0 gives
    // LIMIT 0; a negative value gives no text.
    return limit >= 0 ? QLatin1String(" LIMIT ") + QString::number(limit) : QString();
}

bool PredicatePrinter::isValid()
{
    print();
    return m_error.isEmpty();
}

const QString& PredicatePrinter::errorText()
{
    print();
    return m_error;
}

void PredicatePrinter::fail(const QString& error)
{
    // The first error stays; later ones do not replace it.
    if (m_error.isEmpty())
        m_error = error;
}

void PredicatePrinter::print()
{
    if (m_printed)
        return;
    // More than a shortcut: a second walk would go on counting and add the same values to the map
    // under new names.
    m_printed = true;
    const QString body = m_root ? memberToString(m_root.get(), false) : QString();
    // A null root or a group without members gives an empty body and so no WHERE, and the
    // statement then covers all rows of the table.
    m_where = body.isEmpty() ? QString() : QLatin1String(" WHERE (") + body + QLatin1Char(')');
}

QString PredicatePrinter::memberToString(const IPredicate* predicate, bool nested)
{
    if (auto* group = dynamic_cast<const BooleanPredicate*>(predicate)) {
        const QString text = booleanPredicateToString(*group);
        // The inner parentheses keep a nested group's operator to itself, as in a AND (b OR c);
        // the root gets its pair from print.
        return nested ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    }
    if (auto* compare = dynamic_cast<const ComparePredicate*>(predicate))
        return comparePredicateToString(*compare);
    if (auto* literal = dynamic_cast<const LiteralPredicate*>(predicate))
        return literal->hardcodedWhere();
    return {};
}

QString PredicatePrinter::booleanPredicateToString(const BooleanPredicate& group)
{
    const auto& members = group.getPredicates();
    QStringList parts;
    // Printed from the last added to the first, numbering parameters in that order.
    for (auto it = members.crbegin(); it != members.crend(); ++it)
        parts << memberToString(it->get(), true);
    return parts.join(QLatin1Char(' ') + group.getOperator() + QLatin1Char(' '));
}

QString PredicatePrinter::addParameter(const QString& base, const QVariant& value)
{
    // The counter runs across the whole tree, so a column used twice gets two names:
    // AGE_clausewhere_0, then AGE_clausewhere_1.
    const QString name = base + WHERE_SUFFIX + QString::number(m_counter++);
    m_map.insert(name, parameterValue(value));
    m_hasParameters = true;
    return name;
}

QString PredicatePrinter::comparePredicateToString(const ComparePredicate& compare)
{
    const QString& op = compare.getOperator();
    const IExpression* left = compare.getLeftExpr();
    const IExpression* right = compare.getRightExpr();
    const auto* leftField = dynamic_cast<const FieldExpression*>(left);
    const auto* rightField = dynamic_cast<const FieldExpression*>(right);
    const auto* rightValue = dynamic_cast<const LiteralExpression*>(right);

    // A missing left operand passes here because EXISTS may stand without one; the other operators
    // reject it further down.
    if (left && !leftField)
        fail(QStringLiteral("Opérande gauche qui n'est pas une colonne (") + op + QLatin1Char(')'));
    if (leftField && leftField->fieldName().isEmpty())
        fail(QStringLiteral("Colonne sans nom (") + op + QLatin1Char(')'));
    const QString leftText = leftField ? expressionToString(leftField) : QString();
    // Parameter names use the escaped column name, as a quoted one may hold characters that cannot
    // stand in a parameter name.
    const QString base = leftField ? StringUtils::escapeSQL(leftField->fieldName()) : QString();
    const bool isIn = op == Operator::IN || op == Operator::NOT_IN;

    QVariant value = rightValue ? rightValue->value() : QVariant();
    const bool isList = value.metaType().id() == QMetaType::QStringList
                        || value.metaType().id() == QMetaType::QVariantList;

    QStringList names;
    QString rightText;
    // A column on the right takes no parameter. A list under IN takes one per element: 4 and 7 on
    // column A, printed first, give :A_clausewhere_0 and :A_clausewhere_1. Another value takes
    // one, and a missing right operand is bound as null.
    if (rightField) {
        rightText = expressionToString(rightField);
    } else if (isList && isIn) {
        for (const QVariant& element : value.toList())
            names << QLatin1Char(':') + addParameter(base, element);
    } else if (isList) {
        fail(QStringLiteral("Liste de valeurs hors IN (") + op + QLatin1Char(')'));
    } else {
        names << QLatin1Char(':') + addParameter(base, value);
        rightText = names.constFirst();
    }

    if (op == Operator::EXISTS) {
        // Only columns are written as they are; a value would end up in the text.
        if (leftText.isEmpty() && rightField)
            return QLatin1String("EXISTS( ") + rightText + QLatin1String(" )");
        if (leftText.isEmpty()) {
            if (rightValue)
                fail(QStringLiteral("EXISTS sur une valeur"));
            return {};
        }
        return QLatin1String("EXISTS( ") + leftText + QLatin1String(" )");
    }
    if (!leftField)
        fail(QStringLiteral("Comparaison sans colonne (") + op + QLatin1Char(')'));
    if (isIn && rightField)
        return leftText + QLatin1Char(' ') + op + QLatin1String(" (") + rightText + QLatin1Char(')');
    // A single value also lands here, with one name between the parentheses. An empty list prints
    // IN (), which SQLite accepts as an empty set.
    if (isIn)
        return leftText + QLatin1Char(' ') + op + QLatin1String(" (") + names.join(QLatin1String(", "))
               + QLatin1Char(')');
    return leftText + QLatin1Char(' ') + op + QLatin1Char(' ') + rightText;
}

QString PredicatePrinter::expressionToString(const IExpression* expression)
{
    if (auto* field = dynamic_cast<const FieldExpression*>(expression))
        return TableStructure::quoteIdentifier(field->fieldName());
    if (auto* literal = dynamic_cast<const LiteralExpression*>(expression))
        return parameterValue(literal->value()).toString();
    return {};
}

QStringList PredicatePrinter::fieldNames() const
{
    QStringList names;
    // Walks the tree and not the printed text, so it works before printing and leaves the
    // parameter counter alone. A column used twice is listed twice; the std::function lets the
    // lambda call itself.
    std::function<void(const IPredicate*)> walk = [&](const IPredicate* p) {
        if (auto* group = dynamic_cast<const BooleanPredicate*>(p)) {
            for (const auto& member : group->getPredicates())
                walk(member.get());
        } else if (auto* compare = dynamic_cast<const ComparePredicate*>(p)) {
            for (const IExpression* e : {compare->getLeftExpr(), compare->getRightExpr()})
                if (auto* field = dynamic_cast<const FieldExpression*>(e))
                    names << field->fieldName();
        }
    };
    if (m_root)
        walk(m_root.get());
    return names;
}

QVariant PredicatePrinter::parameterValue(const QVariant& value)
{
    // Tested before the switch, whose default branch would turn a missing value into a text.
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Numbers are bound as texts; SQLite converts them when it compares them with a column of
    // numeric affinity.
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    // Converted apart from the signed types, so that values above the signed 64-bit maximum keep
    // their digits.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberUtils::toText(value.toDouble());
    case QMetaType::QString:
        return value;
    case QMetaType::QByteArray:
        return value;
    default:
        return value.toString();
    }
}
