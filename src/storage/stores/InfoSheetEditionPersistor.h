#pragma once

#include "storage/stores/InfoSheetSyncPersistor.h"

// Reads the edition form of the sheets of one layer ("app_infosheet_edition").
class InfoSheetEditionPersistor : public InfoSheetSyncPersistor {
    Q_OBJECT
public:
    // The database name is not used.
    explicit InfoSheetEditionPersistor(const QString& tableName, const QString& dbName = QString(),
                                       const QString& folder = QString(), QObject* parent = nullptr);
};
