/*
 * Holds the declared columns of a table and writes its creation statement from them. Each field
 * becomes one entry, in the order added, and every name passes through quoteIdentifier, whereas
 * types and constraints are written as given.
 */
#include "storage/sql/TableStructure.h"

#include "protocol/util/StringUtils.h"

#include <QStringList>

TableStructure::TableStructure(QString tableName, QString databaseName)
    : m_tableName(std::move(tableName)), m_databaseName(std::move(databaseName))
{
}

void TableStructure::addField(const QString& name, const QString& type, bool nullable, bool primaryKey, int length)
{
    m_fields.append(TableField(name, type, nullable, primaryKey, length));
}

// The pointer leads into m_fields, so it holds only until the list is next changed.
const TableField* TableStructure::getPrimaryKey() const
{
    for (const TableField& f : m_fields)
        if (f.primaryKey)
            return &f;
    return nullptr;
}

bool TableStructure::hasField(const QString& name) const
{
    for (const TableField& f : m_fields)
        if (f.name == name)
            return true;
    return false;
}

QString TableStructure::quoteIdentifier(const QString& name)
{
    // Doubling keeps an inner quote from ending the identifier: a"b becomes "a""b".
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString TableStructure::sqlTableName() const
{
    return quoteIdentifier(StringUtils::escapeSQL(m_tableName));
}

QString TableStructure::createTableText() const
{
    if (m_fields.isEmpty())
        return {};
    QStringList entries;
    for (const TableField& f : m_fields) {
        QString entry = quoteIdentifier(f.name) + QLatin1Char(' ') + f.type + QLatin1Char(' ') + f.sPrimaryKey;
        // SQLite takes this keyword only directly after PRIMARY KEY, which ends the entry at this
        // point: "id" INTEGER PRIMARY KEY autoincrement.
        if (m_autoIncrementId && f.primaryKey)
            entry += QLatin1String(" autoincrement");
        entries << entry;
    }
    return QLatin1String("CREATE TABLE IF NOT EXISTS ") + sqlTableName() + QLatin1String(" (")
           + entries.join(QLatin1Char(',')) + QLatin1String(");");
}
