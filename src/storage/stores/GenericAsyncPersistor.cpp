/*
 * Marks the base store as asynchronous when it is constructed.
 */
#include "storage/stores/GenericAsyncPersistor.h"

GenericAsyncPersistor::GenericAsyncPersistor(QObject* parent) : PersistorBase(parent)
{
    _isAsync = true;
}
