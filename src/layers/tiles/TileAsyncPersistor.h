#pragma once

#include "storage/stores/FileAsyncPersistor.h"

// The tile store of one tiled layer: encoded tiles that are never rewritten,
// written fifty at a time, and a tile that no longer decodes can be forgotten.
class TileAsyncPersistor : public FileAsyncPersistor {
    Q_OBJECT
public:
    static constexpr int TILE_QUEUE_SIZE = 50;

    explicit TileAsyncPersistor(const QString& dbName, InitHandler initHandler = {}, QObject* parent = nullptr);

    // Deletes the row; the key counts as unknown at once, so that the tile
    // downloaded again meanwhile is stored.
    void removeTile(const QString& key);
};
