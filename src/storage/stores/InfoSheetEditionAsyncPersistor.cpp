/*
 * Makes the edition variant of the sheet store by passing true for isEdition to its base.
 */
#include "storage/stores/InfoSheetEditionAsyncPersistor.h"

InfoSheetEditionAsyncPersistor::InfoSheetEditionAsyncPersistor(const QString& tableName, InitHandler initHandler,
                                                               QObject* parent)
    : InfoSheetAsyncPersistor(tableName, true, std::move(initHandler), parent)
{
}
