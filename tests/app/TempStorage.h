#pragma once

#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"
#include "storage/sql/PersistorManager.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/sql/StatementPool.h"
#include "storage/stores/StorageEnvironment.h"

#include <QTemporaryDir>

// The local databases of one test, in a folder of their own, written out
// quickly; everything is closed and forgotten when it goes.
struct TempStorage {
    QTemporaryDir dir;

    TempStorage()
    {
        StorageEnvironment::setDocumentsRoot(dir.path());
        StorageEnvironment::setStoragePermissionGranted(true);
        QueuedPersistor::setIntervals(20, 20, 20);
    }
    ~TempStorage()
    {
        closeDatabases();
        QueuedPersistor::resetIntervals();
        StorageEnvironment::reset();
    }
    TempStorage(const TempStorage&) = delete;
    TempStorage& operator=(const TempStorage&) = delete;

    // What a new process starts without: open databases and their statements.
    static void closeDatabases()
    {
        ConnectionPool::getInstance()->reset();
        StatementPool::getInstance()->reset();
        PersistorManager::reset();
        PersistorBase::resetSharedValues();
    }
};
