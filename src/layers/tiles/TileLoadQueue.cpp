/*
 * Feeds a grid's tiles with pictures under a limit on parallel network requests. queueTileUrls()
 * notes a tile's URLs in m_layersNeeded and queues it; process() sorts the queue and hands tiles
 * to loadNextURLForTile(), which takes one URL after another and draws the pictures over each
 * other. Answers come back asynchronously, look the tile up again by key and continue with its
 * next URL until finishTile() or showFailed() ends the wait. An entry in m_layersNeeded therefore
 * means the tile is still waited for, and late answers from the local cache are checked against
 * it. The picture cache is shared by the queues of the process.
 */
#include "layers/tiles/TileLoadQueue.h"

#include "layers/providers/ICacheableMapProvider.h"
#include "layers/tiles/IMapProviderCacheManager.h"
#include "layers/tiles/Tile.h"
#include "layers/tiles/TileCache.h"
#include "layers/tiles/TileGrid.h"
#include "layers/tiles/TileLoader.h"
#include "mapcore/layers/IMapProvider.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/ProgressEvent.h"
#include "protocol/net/RequestManager.h"

#include <QPointer>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {
int& queueIntervalSetting()
{
    static int interval = TileGrid::QUEUE_INTERVAL;
    return interval;
}

// Pictures by URL, with the URLs in order of insertion. Both must hold the same set, since
// eviction takes the oldest name from the list and removes that picture. A hit does not move an
// entry, so age counts and not use.
struct LoaderCache {
    QHash<QString, QImage> pictures;
    QStringList urls;
};

LoaderCache& loaderCache()
{
    static LoaderCache cache;
    return cache;
}
} // namespace

void TileLoadQueue::setQueueInterval(int ms)
{
    // Queues copy the interval when constructed, so a new value reaches only queues made
    // afterwards. Zero or less restores TileGrid::QUEUE_INTERVAL.
    queueIntervalSetting() = ms > 0 ? ms : TileGrid::QUEUE_INTERVAL;
}

int TileLoadQueue::queueInterval()
{
    return queueIntervalSetting();
}

bool TileLoadQueue::loaderCacheContains(const QString& url)
{
    return loaderCache().pictures.contains(url);
}

const QStringList& TileLoadQueue::cachedUrls()
{
    return loaderCache().urls;
}

void TileLoadQueue::clearLoaderCache()
{
    loaderCache().pictures.clear();
    loaderCache().urls.clear();
}

TileLoadQueue::TileLoadQueue(TileGrid& grid, TileCache& cache) : m_grid(grid), m_tileCache(cache)
{
    m_queueTimer.setInterval(queueInterval());
    // The tick goes to the grid and not straight to process(), so the grid decides what one run of
    // its queue involves.
    connect(&m_queueTimer, &QTimer::timeout, &m_grid, &TileGrid::processQueue);
}

TileLoadQueue::~TileLoadQueue()
{
    // Network loaders are children of the grid and their callbacks point at this queue, so they
    // must be closed before it goes.
    cancelRequests();
}

void TileLoadQueue::queueTileUrls(Tile* tile)
{
    // A tile can need several pictures, one per URL, drawn in list order. No list and an empty
    // list are treated alike: there is nothing to wait for, so the tile is shown at once.
    const std::optional<QStringList> urls =
        m_grid.provider()->getTileUrls(Coordinate(tile->row, tile->column, tile->zoom));
    if (urls && !urls->isEmpty()) {
        m_layersNeeded.insert(tile->key, *urls);
        m_tileQueue.push(tile);
    } else {
        tile->showNow();
    }
}

void TileLoadQueue::forget(Tile* tile)
{
    // A request already open is left running; when it ends, its key no longer finds a tile in the
    // grid and the picture is not drawn.
    m_layersNeeded.remove(tile->key);
    m_cacheReadUrls.remove(tile->key);
    m_tileQueue.remove(tile);
}

void TileLoadQueue::clear()
{
    // m_previousOpenRequests is left as it is, so listeners told that loading began are also told
    // that it ended. After 4 requests are cancelled and none opened, the next process() reports 4
    // of 4 and then ALL_TILES_LOADED.
    cancelRequests();
    m_layersNeeded.clear();
    m_cacheReadUrls.clear();
    m_missingUrls.clear();
    m_tileQueue.clear();
}

IMapProviderCacheManager* TileLoadQueue::cacheManager() const
{
    // Null when the provider has no cache support or no manager. The pointer is borrowed: callers
    // ask again each time and do not keep it.
    if (auto* cacheable = dynamic_cast<ICacheableMapProvider*>(m_grid.provider()))
        return cacheable->cacheManager().get();
    return nullptr;
}

bool TileLoadQueue::centerDistanceLess(const Tile* l, const Tile* r) const
{
    const int z = m_grid.currentTileZoom();
    // Two tiles at the current zoom compare by squared distance from tile middle to grid centre,
    // cut to a whole number. With the centre at row 10, column 10, tile (10,10) gives 0.25 + 0.25
    // = 0.5, so 0, and tile (11,10) gives 2.25 + 0.25 = 2.5, so 2. In other cases the zoom closer
    // to the current one comes first.
    if (l->zoom == z && r->zoom == z) {
        auto distance = [this](const Tile* t) {
            const double dr = t->row + 0.5 - m_grid.centerRow();
            const double dc = t->column + 0.5 - m_grid.centerColumn();
            return qint64(dr * dr + dc * dc);
        };
        return distance(l) < distance(r);
    }
    return std::abs(l->zoom - z) < std::abs(r->zoom - z);
}

void TileLoadQueue::process()
{
    // A view changed since the last frame is rendered first, so that no tile
    // of a view already left is asked for.
    if (m_grid.dirty())
        m_grid.onRender();
    if (m_openRequests.size() < m_grid.maxOpenRequests && m_tileQueue.length() > 0) {
        // Tiles that left the view are dropped before sorting, and their URL lists with them, so
        // they no longer count as waited for.
        const QList<Tile*> dropped = m_tileQueue.retainAll(m_grid.visibleTiles());
        for (Tile* tile : dropped)
            m_layersNeeded.remove(tile->key);
        // When parent tiles are loaded too, lower zooms go first: one coarse tile covers the area
        // of several finer ones and fills the view sooner.
        if (m_grid.maxParentLoad == 0) {
            m_tileQueue.sortTiles([this](const Tile* l, const Tile* r) { return centerDistanceLess(l, r); });
        } else {
            m_tileQueue.sortTiles([this](const Tile* l, const Tile* r) {
                if (l->zoom != r->zoom)
                    return l->zoom < r->zoom;
                return centerDistanceLess(l, r);
            });
        }
        // A tile served from a cache or known to be missing opens no request, so the loop may work
        // through many tiles before the limit is reached.
        while (m_openRequests.size() < m_grid.maxOpenRequests && m_tileQueue.length() > 0) {
            Tile* tile = m_tileQueue.shift();
            // The grid may by now hold no tile or a different object under this key; only the very
            // tile that was queued is loaded.
            if (m_grid.wellTile(tile->key) == tile)
                loadNextURLForTile(tile);
        }
    }
    const int open = int(m_openRequests.size());
    // Progress compares this run with the last. Going from 0 to 4 open requests sends
    // BEGIN_TILE_LOADING, from 4 to 1 sends progress 3 of 4, and from 1 to 0 sends 1 of 1 and
    // ALL_TILES_LOADED. Tiles served without the network cause none of these.
    if (m_previousOpenRequests == 0 && open > 0) {
        MapEvent begin(MapEvent::BEGIN_TILE_LOADING);
        m_grid.dispatchEvent(begin);
    } else if (m_previousOpenRequests > 0) {
        ProgressEvent progress(ProgressEvent::PROGRESS, m_previousOpenRequests - open, m_previousOpenRequests);
        m_grid.dispatchEvent(progress);
        if (open == 0) {
            MapEvent done(MapEvent::ALL_TILES_LOADED);
            m_grid.dispatchEvent(done);
            // Makes the next process() render the grid once more now that the pictures are there.
            m_grid.setDirty(true);
        }
    }
    m_previousOpenRequests = open;
}

void TileLoadQueue::showLoaded(Tile* tile)
{
    // With the grid at zoom 10 and maxParentLoad 1, a tile of zoom 9 gets show() and one of zoom 8
    // gets showNow(). Tiles of a higher zoom give a negative difference and also get show().
    if (m_grid.currentTileZoom() - tile->zoom <= m_grid.maxParentLoad)
        tile->show();
    else
        tile->showNow();
}

void TileLoadQueue::finishTile(Tile* tile)
{
    showLoaded(tile);
    // Only tiles whose URL list was worked through reach the tile cache; showFailed() leaves blank
    // ones out.
    m_tileCache.putTile(tile);
    m_layersNeeded.remove(tile->key);
    m_cacheReadUrls.remove(tile->key);
}

// Takes URLs in turn until one needs an asynchronous answer or the list is used up. The order of
// sources is picture cache, local tile cache, known missing addresses, then network.
void TileLoadQueue::loadNextURLForTile(Tile* tile)
{
    for (;;) {
        auto entry = m_layersNeeded.find(tile->key);
        if (entry == m_layersNeeded.end())
            return;
        if (entry->isEmpty()) {
            finishTile(tile);
            return;
        }
        const QString url = entry->takeFirst();
        if (TileGrid::cacheLoaders) {
            const auto cached = loaderCache().pictures.constFind(url);
            if (cached != loaderCache().pictures.constEnd()) {
                tile->drawBitmapData(*cached);
                continue;
            }
        }
        if (IMapProviderCacheManager* manager = cacheManager(); manager && manager->hasTile(tile->key)) {
            // The URL has already been taken off the list, so it is noted here before the read;
            // onUnusableCachedTile() puts it back if the entry is no use.
            m_cacheReadUrls.insert(tile->key, url);
            // The answer may come after the queue or the tile is gone, hence the guarded pointer
            // and a copy of the key in place of the tile.
            QPointer<TileLoadQueue> self(this);
            const QString key = tile->key;
            manager->getTile(key, [self, key](const QString& storedKey, const QByteArray& bytes) {
                if (self)
                    self->onCachedTile(key, storedKey, bytes);
            });
            return;
        }
        if (m_missingUrls.contains(url)) {
            showFailed(tile);
            return;
        }
        auto* loader = new TileLoader(tile->key, &m_grid);
        const bool started = loader->load(
            url, [this](TileLoader* l, const QImage& picture) { onLoadEnd(l, picture); },
            [this](TileLoader* l) { onLoadError(l); });
        if (!started) {
            // load() refused the address before sending anything, so no callback is due and the
            // loader need not wait for deleteLater().
            delete loader;
            tile->paintError(m_grid.tileWidth(), m_grid.tileHeight());
            return;
        }
        m_openRequests.append(loader);
        return;
    }
}

void TileLoadQueue::removeOpenRequest(TileLoader* loader)
{
    for (qsizetype i = m_openRequests.size() - 1; i >= 0; --i) {
        if (m_openRequests[i] == loader) {
            m_openRequests.removeAt(i);
            break;
        }
    }
    loader->close();
    // Called from within the loader's own callback, so deletion is left to the event loop.
    loader->deleteLater();
}

void TileLoadQueue::onLoadEnd(TileLoader* loader, const QImage& picture)
{
    if (TileGrid::cacheLoaders && !loaderCache().pictures.contains(loader->url())) {
        LoaderCache& cache = loaderCache();
        cache.pictures.insert(loader->url(), picture);
        cache.urls.append(loader->url());
        // With a limit of 2, a third picture makes the list 3 long, and the first URL goes along
        // with its picture.
        if (cache.urls.size() > TileGrid::maxLoaderCacheSize)
            cache.pictures.remove(cache.urls.takeFirst());
    }
    const QString key = loader->key();
    const QByteArray bytes = loader->bytes();
    // The slot is freed before the next URL is tried. That step opens at most one request, so a
    // tile with several pictures stays within the limit.
    removeOpenRequest(loader);
    Tile* tile = m_grid.wellTile(key);
    if (!tile)
        return;
    tile->drawBitmapData(picture);
    loadNextURLForTile(tile);
    if (IMapProviderCacheManager* manager = cacheManager())
        manager->putTile(key, bytes, picture);
}

void TileLoadQueue::onLoadError(TileLoader* loader)
{
    const QString key = loader->key();
    // Only addresses reported as missing are remembered. Other failures, such as a broken
    // connection, leave the URL free to be asked for again.
    if (loader->missing())
        m_missingUrls.insert(loader->url());
    removeOpenRequest(loader);
    Tile* tile = m_grid.wellTile(key);
    if (!tile)
        return;
    showFailed(tile);
}

void TileLoadQueue::showFailed(Tile* tile)
{
    // One failed picture gives up the whole tile: the URLs still in its list are discarded.
    m_layersNeeded.remove(tile->key);
    m_cacheReadUrls.remove(tile->key);
    tile->paintError(m_grid.tileWidth(), m_grid.tileHeight());
    showLoaded(tile);
}

void TileLoadQueue::onCachedTile(const QString& askedKey, const QString& storedKey, const QByteArray& bytes)
{
    // An empty stored key means the cache had nothing, so the asked key identifies the tile;
    // otherwise the cache's key is turned back into the grid's form.
    const QString key = storedKey.isEmpty() ? askedKey : IMapProviderCacheManager::gridKey(storedKey);
    Tile* tile = m_grid.wellTile(key);
    if (!tile || !m_layersNeeded.contains(key))
        return;
    if (storedKey.isEmpty() || bytes.isEmpty()) {
        onUnusableCachedTile(tile);
        return;
    }
    reloadByteArray(bytes, tile);
}

void TileLoadQueue::reloadByteArray(const QByteArray& bytes, Tile* tile)
{
    // This loader does not join m_openRequests, so decoding cached bytes takes no network slot and
    // does not count in the progress.
    auto* loader = new TileLoader(tile->key, &m_grid);
    loader->loadBytes(bytes, [this](TileLoader* l, const QImage& picture) {
        const QString key = l->key();
        l->deleteLater();
        Tile* target = m_grid.wellTile(key);
        // Decoding takes time, so the tile is looked up again and must still be waited for.
        if (!target || !m_layersNeeded.contains(key))
            return;
        if (picture.isNull()) {
            onUnusableCachedTile(target);
            return;
        }
        target->drawBitmapData(picture);
        loadNextURLForTile(target);
    });
}

void TileLoadQueue::onUnusableCachedTile(Tile* tile)
{
    const QString url = m_cacheReadUrls.take(tile->key);
    // The grid stays the origin those who read the log know.
    DebugLogger::warn(QStringLiteral("Tuile du cache local illisible, retirée du cache: ") + tile->key, &m_grid,
                      "onCachedTile");
    // The entry goes before the tile is queued again, because loadNextURLForTile() prefers the
    // local cache to the network and would pick the same bad entry.
    if (IMapProviderCacheManager* manager = cacheManager())
        manager->dropTile(tile->key);
    if (RequestManager::IS_ONLINE && !url.isEmpty()) {
        // Put back in front to keep the drawing order: with B left and A unreadable, the list
        // becomes A, B. The tile goes through the queue again, so the request limit holds.
        m_layersNeeded[tile->key].prepend(url);
        m_tileQueue.push(tile);
        return;
    }
    m_layersNeeded.remove(tile->key);
    tile->paintError(m_grid.tileWidth(), m_grid.tileHeight());
    showLoaded(tile);
}

void TileLoadQueue::cancelRequests()
{
    // The member list is emptied first and the loop runs over a copy, so the open count is already
    // zero while loaders are being closed.
    const QList<TileLoader*> open = m_openRequests;
    m_openRequests.clear();
    for (TileLoader* loader : open) {
        loader->close();
        loader->deleteLater();
    }
}
