#pragma once

#include <QString>

// One column of a table: its name, declared type and key constraint.
class TableField {
public:
    static inline const QString PRIMARY_KEY_TEXT = QStringLiteral("PRIMARY KEY");

    TableField() = default;
    TableField(QString name, QString type, bool nullable = true, bool primaryKey = false, int length = -1)
        : name(std::move(name)), type(std::move(type)), primaryKey(primaryKey),
          sPrimaryKey(primaryKey ? PRIMARY_KEY_TEXT : QString()), nullable(nullable), length(length)
    {
    }

    QString name;
    QString type;
    bool primaryKey = false;
    // The column's constraint in the table definition.
    QString sPrimaryKey;
    // Recorded only; never written into a statement.
    bool nullable = true;
    int length = -1;
};
