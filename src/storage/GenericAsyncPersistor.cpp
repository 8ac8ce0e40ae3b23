/*
 * Marks the store as asynchronous at construction and adds nothing else.
 */
#include "storage/GenericAsyncPersistor.h"

GenericAsyncPersistor::GenericAsyncPersistor(QObject* parent) : PersistorBase(parent)
{
    _isAsync = true;
}
