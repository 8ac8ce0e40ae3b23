#pragma once

// What the store benchmarks share: a fresh start of the stores, and their bare
// figure's plain Qt SQLite connection named "bare", with the store's
// synchronous mode and one table.

#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"
#include "storage/sql/StatementPool.h"
#include "storage/stores/StorageEnvironment.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// A fresh start of the stores for one round, their files under `documents`.
inline void resetStores(const QString& documents)
{
    ConnectionPool::getInstance()->reset();
    StatementPool::getInstance()->reset();
    PersistorBase::resetSharedValues();
    StorageEnvironment::setDocumentsRoot(documents);
}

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
