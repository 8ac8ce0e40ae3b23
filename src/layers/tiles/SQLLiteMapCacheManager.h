#pragma once

#include "layers/tiles/IMapProviderCacheManager.h"

#include <QPointer>

#include <memory>

class FilePersistor;
class TileAsyncPersistor;

// The local cache of one tiled layer: its tiles in a database of their own
// ("tile_" + the layer's title, table "images"; a title that only differs from
// an earlier one of the run by other characters than letters and digits gets
// a part of its MD5 after it), its documents in the application's file table.
// Ready once both stores are open.
class SQLLiteMapCacheManager : public IMapProviderCacheManager {
    Q_OBJECT
public:
    static inline const QString PREFIX_DBNAME = QStringLiteral("tile_");

    explicit SQLLiteMapCacheManager(const QString& title, QObject* parent = nullptr);
    ~SQLLiteMapCacheManager() override;

    void getTile(const QString& key, TileHandler handler) override;
    void putTile(const QString& key, const QByteArray& bytes, const QImage& picture) override;
    bool hasTile(const QString& key) const override;
    void dropTile(const QString& key) override;
    void getFile(const QString& key, FileHandler handler) override;
    void putFile(const QString& key, const QString& content) override;
    bool isInit() const override { return _isInit; }
    // True exactly while the application is offline.
    bool useMe() const override;

    const QString& databaseName() const { return _databaseName; }
    TileAsyncPersistor* tileStore() const { return _tileAsyncPersistor.get(); }

private:
    void onFileStoreReady();
    void onTileStoreReady();

    std::unique_ptr<FilePersistor> _filePersistor;
    std::unique_ptr<TileAsyncPersistor> _tileAsyncPersistor;
    bool _isInit = false;
    QString _databaseName;
};
