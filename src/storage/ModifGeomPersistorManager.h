#pragma once

#include "storage/ModifGeomEditionPersistor.h"

#include <QString>

#include <memory>

// Entry point of the editable-layer geometry stores and holder of the single
// pending-edit store.
class ModifGeomPersistorManager {
public:
    ModifGeomPersistorManager();
    ~ModifGeomPersistorManager();

    // A layer name as a table name: every character but an ASCII letter or
    // digit becomes "_" (names differing only there share one table).
    static QString format(const QString& name);

    // The pending-edit store, made on the first call with that call's handler;
    // later calls give it and ignore theirs.
    ModifGeomEditionPersistor* getModifGeomEditionPersistor(QueuedPersistor::InitHandler initHandler = {});

private:
    std::unique_ptr<ModifGeomEditionPersistor> m_editionPersistor;
};
