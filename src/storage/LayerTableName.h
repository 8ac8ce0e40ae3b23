#pragma once

#include "storage/CustomSQLConnection.h"

#include <QString>
#include <QStringList>

// The table that holds the rows of a layer. A table name keeps letters,
// digits and "_" only, so layer names that differ elsewhere ("Écoles" and
// "Ècoles", "Parcelles 2024" and "Parcelles_2024") would meet in one table:
// a table made now carries a short hash of the exact layer name as well.
// Files written before, and files that come as downloads, name the table by
// the escape alone; such a table is still the layer's when the file has no
// table of the new form for it.
class LayerTableName {
public:
    // The name files written before give the layer's table.
    static QString legacy(const QString& layerName);
    // The name of a table made now: the legacy name, "_" and 8 hexadecimal
    // digits of the exact name's hash.
    static QString distinct(const QString& layerName);
    // The layer's table in a file holding `tables` (compared as the engine
    // does, whatever the case).
    static QString choose(const QString& layerName, const QStringList& tables);
    // The tables of the connection's main file; empty when they cannot be listed.
    static QStringList tablesOf(const ConnectionPtr& connection);
};
