#pragma once

#include <QList>
#include <QVariantMap>

// What a statement gives back: its rows (each keyed by column name; empty when
// it returned none), the row id of the last insert and the rows it changed.
class SQLResult {
public:
    QList<QVariantMap> data;
    qint64 lastInsertRowID = 0;
    int rowsAffected = 0;
};
