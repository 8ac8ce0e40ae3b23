/*
 * Sets the tile store's own queue size and deletes a tile's row before forgetting its key.
 */
#include "layers/tiles/TileAsyncPersistor.h"

TileAsyncPersistor::TileAsyncPersistor(const QString& dbName, InitHandler initHandler, QObject* parent)
    : FileAsyncPersistor(dbName, false, std::move(initHandler), parent)
{
    QUEUE_SIZE = TILE_QUEUE_SIZE;
}

void TileAsyncPersistor::removeTile(const QString& key)
{
    if (key.isEmpty())
        return;
    removeKeyInDB(key);
    remove(key);
}
