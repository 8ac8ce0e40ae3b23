#pragma once

#include "storage/stores/PersistorBase.h"

// An asynchronous store with no table of its own: its user sets the
// connection and the table structure, then runs the base operations.
class GenericAsyncPersistor : public PersistorBase {
    Q_OBJECT
public:
    explicit GenericAsyncPersistor(QObject* parent = nullptr);
};
