/*
 * Works out which SQLite table holds a layer's rows, from the layer's name and a listing of the
 * file's tables and recorded owners. tablesOf reads that listing, choose decides from it without
 * touching the database, and recordOwner writes down the claim on a table named by the escape
 * alone. recordOwner calls choose again, so it needs the same listing the table was chosen with.
 */
#include "storage/sql/LayerTableName.h"

#include "protocol/util/StringUtils.h"
#include "storage/sql/StatementPool.h"

#include <QCryptographicHash>

namespace {
// An underscore is a wildcard in LIKE, so it is escaped: sqlite_sequence is left out, while a
// table called sqlitedata is kept.
const QString LIST_TABLES_SQL = QStringLiteral(
    "SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");

bool holds(const QStringList& tables, const QString& name)
{
    return tables.contains(name, Qt::CaseInsensitive);
}

QString quotedRecordTable()
{
    return QLatin1Char('"') + LayerTableName::RECORD_TABLE + QLatin1Char('"');
}
}

QString LayerTableName::legacy(const QString& layerName)
{
    return StringUtils::escapeSQL(layerName);
}

QString LayerTableName::distinct(const QString& layerName)
{
    const QString escaped = legacy(layerName);
    return escaped == layerName ? escaped : hashed(layerName);
}

QString LayerTableName::hashed(const QString& layerName)
{
    const QByteArray hash = QCryptographicHash::hash(layerName.toUtf8(), QCryptographicHash::Sha1).toHex();
    // The first 8 hexadecimal digits hold 32 bits of the digest, enough to part names that escape
    // alike while the table name stays short.
    return legacy(layerName) + QLatin1Char('_') + QString::fromLatin1(hash.left(8));
}

QString LayerTableName::choose(const QString& layerName, const Listing& listing)
{
    const QString old = legacy(layerName);
    const QString own = hashed(layerName);
    // An existing hashed table wins over the legacy one, so rows already stored there stay in
    // reach.
    if (holds(listing.tables, own))
        return own;
    const auto owner = listing.owners.constFind(old.toLower());
    // Owners are looked up by lower-case table name, but the layer name is compared exactly: a
    // layer that differs just in case counts as another owner.
    const bool taken = owner != listing.owners.constEnd() && *owner != layerName;
    // A name the escape keeps takes its own name, unless a file written
    // before gave that table to a layer whose name escapes alike.
    if (old == layerName)
        return taken ? own : old;
    return holds(listing.tables, old) && !taken ? old : own;
}

LayerTableName::Listing LayerTableName::tablesOf(const ConnectionPtr& connection)
{
    Listing listing;
    if (!connection || connection->isAsync() || connection->isClosed())
        return listing;
    StatementPool* pool = StatementPool::getInstance();
    const std::optional<SQLResult> result = pool->processStatement(connection, LIST_TABLES_SQL);
    if (!result)
        return listing;
    for (const QVariantMap& row : result->data)
        listing.tables << row.value(QStringLiteral("name")).toString();
    // Without the record table the tables are still returned, with an empty owner map, and each
    // legacy table counts as free.
    if (!listing.tables.contains(RECORD_TABLE))
        return listing;
    listing.tables.removeAll(RECORD_TABLE);
    if (const std::optional<SQLResult> owners
        = pool->processStatement(connection, QStringLiteral("SELECT name, layer FROM ") + quotedRecordTable()))
        for (const QVariantMap& row : owners->data)
            listing.owners.insert(row.value(QStringLiteral("name")).toString().toLower(),
                                  row.value(QStringLiteral("layer")).toString());
    return listing;
}

void LayerTableName::recordOwner(const ConnectionPtr& connection, const QString& layerName, const Listing& listing)
{
    const QString table = choose(layerName, listing);
    // A hashed name already tells layers apart and needs no record; a table with a recorded owner
    // keeps it.
    if (!connection || connection->isClosed() || table != legacy(layerName)
        || listing.owners.contains(table.toLower()))
        return;
    StatementPool* pool = StatementPool::getInstance();
    // Both statements can be repeated: the table is created once, and OR IGNORE on the primary key
    // keeps the first layer recorded for a name.
    pool->processStatement(connection, QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quotedRecordTable()
                                           + QStringLiteral(" (name TEXT PRIMARY KEY, layer TEXT)"));
    pool->processStatement(connection,
                           QStringLiteral("INSERT OR IGNORE INTO ") + quotedRecordTable()
                               + QStringLiteral(" (name, layer) VALUES (:name, :layer)"),
                           {{QStringLiteral("name"), table}, {QStringLiteral("layer"), layerName}});
}
