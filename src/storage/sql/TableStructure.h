#pragma once

#include "storage/sql/TableField.h"

#include <QList>
#include <QString>

// One table as a store declares it: name, database, ordered columns and
// whether the engine numbers the key.
class TableStructure {
public:
    static inline const QString FIELD_BLOB = QStringLiteral("BLOB");
    static inline const QString FIELD_XML = QStringLiteral("XML");
    static inline const QString FIELD_BOOLEAN = QStringLiteral("BOOL");
    static inline const QString FIELD_DATE = QStringLiteral("DATETIME");
    static inline const QString FIELD_DOUBLE = QStringLiteral("DOUBLE");
    static inline const QString FIELD_INTEGER = QStringLiteral("INTEGER");
    static inline const QString FIELD_FLOAT = QStringLiteral("FLOAT");
    static inline const QString FIELD_TEXT = QStringLiteral("TEXT");
    static inline const QString FIELD_REAL = QStringLiteral("REAL");
    static inline const QString FIELD_NUMERIC = QStringLiteral("NUMERIC");
    static inline const QString FIELD_OBJECT = QStringLiteral("OBJECT");
    static inline const QString FIELD_VARCHAR = QStringLiteral("VARCHAR");
    static inline const QString FIELD_CHAR = QStringLiteral("CHAR");
    static inline const QString FIELD_UNKNOWN = QStringLiteral("UNKNOWN");

    // Key value of a row the engine has not numbered yet.
    static constexpr int UNDEFINED_PK_VALUE = -1;

    explicit TableStructure(QString tableName = {}, QString databaseName = {});

    void addField(const QString& name, const QString& type, bool nullable = true, bool primaryKey = false,
                  int length = -1);
    // The first key field, or null when there is none.
    const TableField* getPrimaryKey() const;
    bool hasField(const QString& name) const;

    const QString& tableName() const { return m_tableName; }
    void setTableName(const QString& name) { m_tableName = name; }
    const QString& databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name) { m_databaseName = name; }
    const QList<TableField>& tableFieldList() const { return m_fields; }
    void setTableFieldList(const QList<TableField>& fields) { m_fields = fields; }
    bool autoIncrementId() const { return m_autoIncrementId; }
    void setAutoIncrementId(bool value) { m_autoIncrementId = value; }

    // The table name as every statement writes it: escaped, then quoted.
    QString sqlTableName() const;
    // "CREATE TABLE IF NOT EXISTS ..."; empty for a structure without fields.
    QString createTableText() const;

    // An identifier between double quotes, inner quotes doubled.
    static QString quoteIdentifier(const QString& name);

private:
    QString m_tableName;
    QString m_databaseName;
    bool m_autoIncrementId = false;
    QList<TableField> m_fields;
};
