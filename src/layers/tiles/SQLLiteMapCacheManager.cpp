/*
 * Serves one tile layer from two local stores opened in sequence: the constructor opens the
 * document store, whose callback opens the tile store, whose callback sets the ready flag and
 * dispatches ON_INIT_COMPLETE. Until the tile store exists, tile reads return without calling
 * their handler and tile writes are dropped, so callers wait for that event. Tile keys pass
 * through storedKey first; document keys are used as given.
 */
#include "layers/tiles/SQLLiteMapCacheManager.h"

#include "layers/tiles/MapCacheManagerEvent.h"
#include "layers/tiles/TileAsyncPersistor.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"
#include "protocol/util/StringUtils.h"
#include "protocol/model/User.h"
#include "storage/stores/FilePersistor.h"

namespace {
// Database file name -> the title that took it in this run.
QHash<QString, QString>& titlesByFileName()
{
    // One table for the whole process: a name stays taken after the manager that used it is gone.
    static QHash<QString, QString> titles;
    return titles;
}

QString databaseNameFor(const QString& title)
{
    QString name = SQLLiteMapCacheManager::PREFIX_DBNAME + title;
    // The store keeps letters and digits only: two titles alike but for the
    // rest would share one database and show each other's tiles.
    const auto taken = titlesByFileName().constFind(StringUtils::escapeSQL(name));
    // The same title may come back: the first holder matches its own entry and keeps the plain
    // name, while a later one gets the same suffix again, as it is derived from the title.
    if (taken != titlesByFileName().constEnd() && *taken != title) {
        name += u'_' + User::md5Hex(title).left(8);
        DebugLogger::warn(QStringLiteral("Nom de cache de tuiles déjà pris, cache renommé : ") + name,
                          "SQLLiteMapCacheManager", QStringLiteral("SQLLiteMapCacheManager"));
    }
    // Recorded in the escaped form, the one looked up above, though the caller gets the unescaped
    // name.
    titlesByFileName().insert(StringUtils::escapeSQL(name), title);
    return name;
}
}

SQLLiteMapCacheManager::SQLLiteMapCacheManager(const QString& title, QObject* parent)
    : IMapProviderCacheManager(parent), _databaseName(databaseNameFor(title))
{
    // The pointer turns null when the manager is destroyed, so a store that reports late calls
    // nothing.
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
    // A repeated report must not announce completion twice.
    if (_isInit)
        return;
    // Set before the dispatch, so that a listener asking isInit() gets true.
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
    if (stored.isEmpty() || !_tileAsyncPersistor || !handler)
        return;
    _tileAsyncPersistor->getFile(stored,
                                 [handler](const QString& foundKey, const QByteArray& bytes, const QImage&) {
                                     // A missing tile and an empty one reach the caller alike, as
                                     // a null key with empty bytes.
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
    // No null check as for the tile store: this one exists from the constructor on.
    _filePersistor->getFile(key, std::move(handler));
}

void SQLLiteMapCacheManager::putFile(const QString& key, const QString& content)
{
    if (key.isEmpty())
        return;
    _filePersistor->putFile(key, content);
}
