#pragma once

#include "layers/tiles/TileQueue.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class IMapProviderCacheManager;
class Tile;
class TileCache;
class TileGrid;
class TileLoader;

// The loading of a grid's tiles. Every queue interval it fetches queued tiles,
// nearest to the centre first: from the process-wide picture cache, from the
// layer's local tile cache, or over the network, at most the grid's
// maxOpenRequests at once, and tells the grid's listeners how far it got.
class TileLoadQueue : public QObject {
    Q_OBJECT
public:
    // Loaded tiles go into `cache`.
    TileLoadQueue(TileGrid& grid, TileCache& cache);
    ~TileLoadQueue() override;

    static void setQueueInterval(int ms);
    static int queueInterval();
    static bool loaderCacheContains(const QString& url);
    static const QStringList& cachedUrls();
    static void clearLoaderCache();

    void start() { m_queueTimer.start(); }
    void stop() { m_queueTimer.stop(); }

    // Asks the provider for the tile's images; queues it, or shows it at once without any.
    void queueTileUrls(Tile* tile);
    // One run of the request queue.
    void process();
    // A tile that leaves the grid is no longer waited for.
    void forget(Tile* tile);
    // Drops every request, queued or open, and what was known missing.
    void clear();
    void forgetMissing() { m_missingUrls.clear(); }
    void cancelRequests();

    const TileQueue& tileQueue() const { return m_tileQueue; }
    int openRequestCount() const { return int(m_openRequests.size()); }
    bool isWaiting(const QString& key) const { return m_layersNeeded.contains(key); }
    bool isKnownMissing(const QString& url) const { return m_missingUrls.contains(url); }

private:
    void loadNextURLForTile(Tile* tile);
    void finishTile(Tile* tile);
    void showLoaded(Tile* tile);
    // A tile that gave up shows blank.
    void showFailed(Tile* tile);
    void onLoadEnd(TileLoader* loader, const QImage& picture);
    void onLoadError(TileLoader* loader);
    // The local cache's answer to the read asked for `askedKey`.
    void onCachedTile(const QString& askedKey, const QString& storedKey, const QByteArray& bytes);
    void reloadByteArray(const QByteArray& bytes, Tile* tile);
    // A cached entry that gives nothing usable is forgotten; the tile is
    // fetched again when online and shows blank offline.
    void onUnusableCachedTile(Tile* tile);
    void removeOpenRequest(TileLoader* loader);
    IMapProviderCacheManager* cacheManager() const;
    bool centerDistanceLess(const Tile* a, const Tile* b) const;

    TileGrid& m_grid;
    TileCache& m_tileCache;
    TileQueue m_tileQueue;
    QHash<QString, QStringList> m_layersNeeded;
    // The URL a local-cache read stands for, fetched instead when the entry is unusable.
    QHash<QString, QString> m_cacheReadUrls;
    // Tile addresses the server said it does not have.
    QSet<QString> m_missingUrls;
    QList<TileLoader*> m_openRequests;
    int m_previousOpenRequests = 0;
    QTimer m_queueTimer;
};
