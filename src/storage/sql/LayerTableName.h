#pragma once

#include "storage/sql/CustomSQLConnection.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The table that holds the rows of a layer. A table name keeps letters,
// digits and "_" only, so layer names that differ elsewhere ("Écoles" and
// "Ècoles", "Parcelles 2024" and "Parcelles_2024") would meet in one table.
// A name the escape leaves as it is keeps that table name; another name gets
// the escaped name, "_" and a short hash of the exact name. Files written
// before, and downloaded ones, name every table by the escape alone: such a
// table is still the layer's, unless a table of the new form exists for it
// or the file records the table as another layer's. A file records which
// layer took each table named by the escape alone, when this release made
// or first used it.
class LayerTableName {
public:
    // What a file tells of its tables.
    struct Listing {
        QStringList tables;
        // Table name (lower case) -> the exact name of the layer that took it.
        QHash<QString, QString> owners;
    };

    // The name files written before give the layer's table.
    static QString legacy(const QString& layerName);
    // The table name of the layer in a new file.
    static QString distinct(const QString& layerName);
    // The layer's table in a file (names compared as the engine does, whatever the case).
    static QString choose(const QString& layerName, const Listing& listing);
    // The tables of a synchronous connection's main file; empty when they cannot be listed.
    static Listing tablesOf(const ConnectionPtr& connection);
    // Records on the connection that the layer takes the table `choose`
    // gave, when that table is named by the escape alone and not recorded yet.
    static void recordOwner(const ConnectionPtr& connection, const QString& layerName, const Listing& listing);

    // The escaped name, "_" and 8 hexadecimal digits of the exact name's hash.
    static QString hashed(const QString& layerName);
    // Where a file records the owners; no layer's table can be called so.
    static inline const QString RECORD_TABLE = QStringLiteral("orvik-layer-tables");
};
