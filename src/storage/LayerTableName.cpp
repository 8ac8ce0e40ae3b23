/*
 * Finds which table of a file holds a layer's rows: tablesOf() lists the tables and choose() picks
 * among them by name.
 */
#include "storage/LayerTableName.h"

#include "protocol/StringUtils.h"
#include "storage/StatementPool.h"

#include <QCryptographicHash>

namespace {
// "_" is a wildcard for LIKE; escaped, it leaves out the engine's own "sqlite_" tables but not one
// named "sqliteX".
const QString LIST_TABLES_SQL = QStringLiteral(
    "SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");

bool holds(const QStringList& tables, const QString& name)
{
    return tables.contains(name, Qt::CaseInsensitive);
}
}

QString LayerTableName::legacy(const QString& layerName)
{
    return StringUtils::escapeSQL(layerName);
}

QString LayerTableName::distinct(const QString& layerName)
{
    // Hashes the name before the escape: "Écoles" and "Ècoles" both become "_coles", and only
    // these digits differ.
    const QByteArray hash = QCryptographicHash::hash(layerName.toUtf8(), QCryptographicHash::Sha1).toHex();
    return legacy(layerName) + QLatin1Char('_') + QString::fromLatin1(hash.left(8));
}

QString LayerTableName::choose(const QString& layerName, const QStringList& tables)
{
    const QString own = distinct(layerName);
    if (holds(tables, own))
        return own;
    const QString old = legacy(layerName);
    return holds(tables, old) ? old : own;
}

QStringList LayerTableName::tablesOf(const ConnectionPtr& connection)
{
    QStringList tables;
    // The list is returned by this very call, which an asynchronous connection cannot serve.
    if (!connection || connection->isAsync() || connection->isClosed())
        return tables;
    const std::optional<SQLResult> result = StatementPool::getInstance()->processStatement(connection, LIST_TABLES_SQL);
    if (result)
        for (const QVariantMap& row : result->data)
            tables << row.value(QStringLiteral("name")).toString();
    return tables;
}
