/*
 * Constructs the base persistor with the fixed DATABASE_NAME, forwarding only the init handler and
 * the parent.
 */
#include "plugins/multimedia/MultimediaStoragePersistor.h"

MultimediaStoragePersistor::MultimediaStoragePersistor(const QString& dbName, InitHandler initHandler,
                                                       QObject* parent)
    : MultimediaPersistor(DATABASE_NAME, false, std::move(initHandler), parent)
{
    Q_UNUSED(dbName);
}
