#include "layers/SQLLiteMapCacheManager.h"

#include "layers/MapCacheManagerEvent.h"
#include "layers/TileAsyncPersistor.h"
#include "protocol/RequestManager.h"
#include "storage/FilePersistor.h"

SQLLiteMapCacheManager::SQLLiteMapCacheManager(const QString& title, QObject* parent)
    : IMapProviderCacheManager(parent), _databaseName(PREFIX_DBNAME + title)
{
    QPointer<SQLLiteMapCacheManager> self(this);
    _filePersistor = std::make_unique<FilePersistor>(QString(), [self](QueuedPersistor*) {
        if (self)
            self->onFileStoreReady();
    });
}

SQLLiteMapCacheManager::~SQLLiteMapCacheManager() = default;

void SQLLiteMapCacheManager::onFileStoreReady()
{
    // The file store may report again when the work mode changes: one tile store.
    if (_tileAsyncPersistor)
        return;
    QPointer<SQLLiteMapCacheManager> self(this);
    _tileAsyncPersistor = std::make_unique<TileAsyncPersistor>(_databaseName, [self](QueuedPersistor*) {
        if (self)
            self->onTileStoreReady();
    });
}

void SQLLiteMapCacheManager::onTileStoreReady()
{
    if (_isInit)
        return;
    // Set before the event goes out, so that a listener asking isInit() gets true; the test above
    // keeps the event to one per manager.
    _isInit = true;
    MapCacheManagerEvent event(MapCacheManagerEvent::ON_INIT_COMPLETE);
    dispatchEvent(event);
}

bool SQLLiteMapCacheManager::useMe() const
{
    return !RequestManager::IS_ONLINE;
}

void SQLLiteMapCacheManager::getTile(const QString& key, TileHandler handler)
{
    const QString stored = storedKey(key);
    // On this early return the handler is not called at all, unlike for a tile that is not found.
    if (stored.isEmpty() || !_tileAsyncPersistor || !handler)
        return;
    _tileAsyncPersistor->getFile(stored,
                                 [handler](const QString& foundKey, const QByteArray& bytes, const QImage&) {
                                     // A missing tile and a stored tile without bytes look the
                                     // same to the caller: a null key and no data.
                                     if (foundKey.isNull() || bytes.isEmpty())
                                         handler(QString(), QByteArray());
                                     else
                                         handler(foundKey, bytes);
                                 });
}

void SQLLiteMapCacheManager::putTile(const QString& key, const QByteArray& bytes, const QImage& picture)
{
    const QString stored = storedKey(key);
    if (stored.isEmpty() || !_tileAsyncPersistor)
        return;
    _tileAsyncPersistor->putByteArray(stored, bytes, picture);
}

bool SQLLiteMapCacheManager::hasTile(const QString& key) const
{
    return _tileAsyncPersistor && _tileAsyncPersistor->hasKey(storedKey(key));
}

void SQLLiteMapCacheManager::dropTile(const QString& key)
{
    if (_tileAsyncPersistor)
        _tileAsyncPersistor->removeTile(storedKey(key));
}

void SQLLiteMapCacheManager::getFile(const QString& key, FileHandler handler)
{
    if (key.isEmpty() || !handler)
        return;
    _filePersistor->getFile(key, std::move(handler));
}

void SQLLiteMapCacheManager::putFile(const QString& key, const QString& content)
{
    if (key.isEmpty())
        return;
    _filePersistor->putFile(key, content);
}
