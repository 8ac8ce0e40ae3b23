#pragma once

#include "plugins/multimedia/MultimediaPersistor.h"

// Local copies of server files, keyed by the file's path as the server lists
// it: table "images" of "app_multimedia_storage" in the folder of the current
// work mode. The application only reads it; the offline download fills it.
class MultimediaStoragePersistor : public MultimediaPersistor {
    Q_OBJECT
public:
    static inline const QString DATABASE_NAME = QStringLiteral("app_multimedia_storage");

    // A name given is ignored: the database is always "app_multimedia_storage".
    explicit MultimediaStoragePersistor(const QString& dbName = {}, InitHandler initHandler = {},
                                        QObject* parent = nullptr);
};
