#pragma once

#include "storage/stores/InfoSheetAsyncPersistor.h"

// The queued writes of the edition form of the sheets ("app_infosheet_edition").
class InfoSheetEditionAsyncPersistor : public InfoSheetAsyncPersistor {
    Q_OBJECT
public:
    explicit InfoSheetEditionAsyncPersistor(const QString& tableName, InitHandler initHandler = {},
                                            QObject* parent = nullptr);
};
