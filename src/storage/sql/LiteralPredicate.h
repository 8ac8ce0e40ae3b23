#pragma once

#include "storage/sql/IPredicate.h"

#include <QString>

// A fixed condition text of the program's own ("1=1"), written unchanged.
class LiteralPredicate : public IPredicate {
public:
    explicit LiteralPredicate(QString hardcodedWhere) : m_text(std::move(hardcodedWhere)) {}
    const QString& hardcodedWhere() const { return m_text; }

private:
    QString m_text;
};
