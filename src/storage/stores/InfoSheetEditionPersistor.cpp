/*
 * Binds the synchronous sheet store to the edition database, whatever database name the caller
 * passes.
 */
#include "storage/stores/InfoSheetEditionPersistor.h"

InfoSheetEditionPersistor::InfoSheetEditionPersistor(const QString& tableName, const QString&, const QString& folder,
                                                     QObject* parent)
    : InfoSheetSyncPersistor(tableName, EDITION_DATABASE, folder, parent)
{
}
