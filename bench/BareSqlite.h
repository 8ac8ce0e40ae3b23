#pragma once

// The bare figure of the store benchmarks: a plain Qt SQLite connection named
// "bare", with the store's synchronous mode and one table.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

inline QSqlDatabase openBareDatabase(const QString& path, const QString& synchronous, const QString& createTable)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    db.setDatabaseName(path);
    db.open();
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA synchronous=") + synchronous);
    q.exec(createTable);
    return db;
}
