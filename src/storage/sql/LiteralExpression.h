#pragma once

#include "storage/sql/IExpression.h"

#include <QString>
#include <QVariant>

// A value: text, number, flag or list of texts; it always reaches the
// statement as a bound parameter.
class LiteralExpression : public IExpression {
public:
    explicit LiteralExpression(QVariant value)
        : m_value(std::move(value)), m_type(QString::fromLatin1(m_value.typeName()))
    {
    }
    const QVariant& value() const { return m_value; }
    // The kind of the value when it was made; not used in printing.
    const QString& type() const { return m_type; }

private:
    QVariant m_value;
    QString m_type;
};
