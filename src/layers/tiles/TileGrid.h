#pragma once

#include "layers/tiles/TileCache.h"
#include "layers/tiles/TileLoadQueue.h"
#include "layers/tiles/TilePool.h"
#include "layers/tiles/TilePyramid.h"
#include "layers/tiles/TileQueue.h"
#include "layers/tiles/TileWell.h"
#include "mapcore/geo/Coordinate.h"
#include "protocol/events/EventDispatcher.h"

#include <QGraphicsObject>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QStringList>
#include <QTransform>

#include <memory>
#include <optional>
#include <utility>

class Event;
class IMapProvider;
class SyncManagerEvent;
class IMapProviderCacheManager;
class MapEvent;
class Tile;
class TileLoader;

// The display object of a tiled base map: the view's transform onto an
// unbounded plane of square tiles. On each frame after a change it works out
// which tiles of the level nearest to the zoom cover the view, takes them
// from memory or queues them for loading, places and scales them, and forgets
// tiles that left the view. The geometry is its TilePyramid's, the shapes sit
// in its TileWell, and its TileLoadQueue fetches them every QUEUE_INTERVAL.
class TileGrid : public QGraphicsObject, public EventDispatcher {
    Q_OBJECT
public:
    static constexpr int DEFAULT_MAX_PARENT_SEARCH = 0;
    static constexpr int DEFAULT_MAX_CHILD_SEARCH = 0;
    static constexpr int DEFAULT_MAX_PARENT_LOAD = 0;
    static constexpr int DEFAULT_MAX_TILES_TO_KEEP = 32;
    static constexpr int DEFAULT_TILE_BUFFER = 0;
    static constexpr int DEFAULT_MAX_OPEN_REQUESTS = 4;
    static constexpr bool DEFAULT_ENFORCE_BOUNDS = true;
    static constexpr bool DEFAULT_ROUND_POSITIONS = false;
    static constexpr bool DEFAULT_ROUND_SCALES = true;
    static constexpr bool DEFAULT_SMOOTH_CONTENT = true;
    static constexpr bool DEFAULT_CACHE_LOADERS = true;
    static constexpr int DEFAULT_MAX_LOADER_CACHE_SIZE = 64;
    // Milliseconds between two runs of the request queue.
    static constexpr int QUEUE_INTERVAL = 200;
    // More tiles than this on an axis abandon the render.
    static constexpr int MAX_TILES_PER_AXIS = 27;

    static inline const QString CHANGE = QStringLiteral("change");
    static inline const QString TOO_MANY_TILES = QStringLiteral("Résolution trop haute, abandon du rendu");

    // Tests shorten the queue interval of grids made afterwards; 0 or less restores it.
    static void setQueueInterval(int ms) { TileLoadQueue::setQueueInterval(ms); }
    static int queueInterval() { return TileLoadQueue::queueInterval(); }

    // The process-wide cache of downloaded pictures, by URL, oldest first out.
    static inline bool cacheLoaders = DEFAULT_CACHE_LOADERS;
    static inline int maxLoaderCacheSize = DEFAULT_MAX_LOADER_CACHE_SIZE;
    static bool loaderCacheContains(const QString& url) { return TileLoadQueue::loaderCacheContains(url); }
    static const QStringList& cachedUrls() { return TileLoadQueue::cachedUrls(); }
    static void clearLoaderCache() { TileLoadQueue::clearLoaderCache(); }

    // "d:5:7": the level's letter, the column and the row.
    static QString tileKey(int column, int row, int zoom) { return TilePyramid::tileKey(column, row, zoom); }

    TileGrid(double width, double height, bool draggable, IMapProvider* provider, QGraphicsItem* parent = nullptr);
    ~TileGrid() override;

    // Options.
    int maxParentSearch = DEFAULT_MAX_PARENT_SEARCH;
    int maxChildSearch = DEFAULT_MAX_CHILD_SEARCH;
    int maxParentLoad = DEFAULT_MAX_PARENT_LOAD;
    int maxTilesToKeep = DEFAULT_MAX_TILES_TO_KEEP;
    int maxOpenRequests = DEFAULT_MAX_OPEN_REQUESTS;
    bool enforceBoundsEnabled = DEFAULT_ENFORCE_BOUNDS;
    bool roundPositionsEnabled = DEFAULT_ROUND_POSITIONS;
    bool roundScalesEnabled = DEFAULT_ROUND_SCALES;
    bool smoothContent = DEFAULT_SMOOTH_CONTENT;
    bool smartSmoothContent = false;
    // Read by the layers; nothing raises it.
    bool panning = false;

    int tileBuffer() const { return m_tileBuffer; }
    void setTileBuffer(int buffer) { m_tileBuffer = buffer; }

    IMapProvider* provider() const { return m_provider; }
    double zoomLevel() const;
    void setZoomLevel(double level);
    double scaleFactor() const;
    void setScaleFactor(double scale);
    double minZoom() const { return m_pyramid.minZoom(); }
    double maxZoom() const { return m_pyramid.maxZoom(); }
    double minTx() const { return m_pyramid.minTx(); }
    double maxTx() const { return m_pyramid.maxTx(); }
    double minTy() const { return m_pyramid.minTy(); }
    double maxTy() const { return m_pyramid.maxTy(); }
    double tileWidth() const { return m_pyramid.tileWidth(); }
    double tileHeight() const { return m_pyramid.tileHeight(); }
    int currentTileZoom() const { return m_currentTileZoom; }
    int previousTileZoom() const { return m_previousTileZoom; }
    double mapWidth() const { return m_pyramid.mapWidth(); }
    double mapHeight() const { return m_pyramid.mapHeight(); }
    bool zooming() const { return m_zooming; }
    double startZoom() const { return m_startZoom; }

    Coordinate topLeftCoordinate();
    Coordinate bottomRightCoordinate();
    Coordinate centerCoordinate();

    bool dirty() const { return m_dirty; }
    void setDirty(bool dirty);

    double a() const { return m_pyramid.world().m11(); }
    double b() const { return m_pyramid.world().m12(); }
    double c() const { return m_pyramid.world().m21(); }
    double d() const { return m_pyramid.world().m22(); }
    double tx() const { return m_pyramid.world().dx(); }
    double ty() const { return m_pyramid.world().dy(); }
    void setA(double v) { setComponents(v, b(), c(), d(), tx(), ty()); }
    void setB(double v) { setComponents(a(), v, c(), d(), tx(), ty()); }
    void setC(double v) { setComponents(a(), b(), v, d(), tx(), ty()); }
    void setD(double v) { setComponents(a(), b(), c(), v, tx(), ty()); }
    void setTx(double v) { setComponents(a(), b(), c(), d(), v, ty()); }
    void setTy(double v) { setComponents(a(), b(), c(), d(), tx(), v); }

    QTransform getMatrix() const { return m_pyramid.world(); }
    void setMatrix(const QTransform& matrix);
    void setSize(double width, double height);
    void resizeTo(const QPointF& size);
    void resetTiles(const Coordinate& coordinate);
    // One drag step ("panned"): moves the view with the finger, whatever the
    // grid's display scale.
    void mouseDragged(const MapEvent& event);
    QPointF coordinatePoint(const Coordinate& coordinate, const QGraphicsItem* target = nullptr);
    Coordinate pointCoordinate(const QPointF& point, const QGraphicsItem* target = nullptr);
    void prepareForZooming();
    void doneZooming();
    void setMapProvider(IMapProvider* provider);
    void clearEverything();
    // Renders now when a render is due.
    void onRender();
    // One run of the request queue.
    void processQueue();

    // Substitutes from other levels.
    static std::pair<int, int> parentCoord(int column, int row, int zoom, int parentZoom)
    {
        return TilePyramid::parentCoord(column, row, zoom, parentZoom);
    }
    static QString parentKey(int column, int row, int zoom, int parentZoom)
    {
        return TilePyramid::parentKey(column, row, zoom, parentZoom);
    }
    static QStringList childKeys(int column, int row, int zoom, int childZoom)
    {
        return TilePyramid::childKeys(column, row, zoom, childZoom);
    }
    Tile* ensureVisible(const QString& key);
    Tile* requestLoad(int column, int row, int zoom);

    // State read by tests and the layers.
    const QList<Tile*>& visibleTiles() const { return m_visibleTiles; }
    const QStringList& recentlySeen() const { return m_recentlySeen; }
    const TileCache& tileCache() const { return *m_tileCache; }
    const TileQueue& tileQueue() const { return m_loadQueue->tileQueue(); }
    int openRequestCount() const { return m_loadQueue->openRequestCount(); }
    bool isWaiting(const QString& key) const { return m_loadQueue->isWaiting(key); }
    // Tile addresses the server said it does not have: not asked again until
    // the level or the network changes.
    bool isKnownMissing(const QString& url) const { return m_loadQueue->isKnownMissing(url); }
    // The well's tile of that key, or none.
    Tile* wellTile(const QString& key) const { return m_well->tile(key); }
    QList<Tile*> wellTiles() const;
    QGraphicsItem* well() const;
    double centerRow() const { return m_centerRow; }
    double centerColumn() const { return m_centerColumn; }

    EventDispatcher* eventParent() const override;
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void setComponents(double a, double b, double c, double d, double tx, double ty);
    bool enforceBounds();
    void repopulateVisibleTiles(int minCol, int maxCol, int minRow, int maxRow);
    void positionTiles(double column0, double row0);
    void searchSubstitutes(const Tile* tile);
    void onFrame(Event& event);
    void startOnScreen();
    void stopOnScreen();
    // A tile that was never loaded leaves everything and goes back to the pool.
    void discardTile(Tile* tile);
    void onNetworkChange(SyncManagerEvent& event);

    IMapProvider* m_provider = nullptr;
    int m_tileBuffer = DEFAULT_TILE_BUFFER;
    TilePyramid m_pyramid;
    bool m_dirty = false;
    bool m_matrixChanged = false;
    int m_currentTileZoom = 0;
    int m_previousTileZoom = 0;
    double m_centerRow = 0;
    double m_centerColumn = 0;
    double m_startZoom = -1;
    bool m_zooming = false;
    bool m_onScreen = false;

    TileWell* m_well = nullptr;
    QList<Tile*> m_visibleTiles;
    QStringList m_recentlySeen;
    QSet<QString> m_triedParents;
    std::unique_ptr<TilePool> m_tilePool;
    std::unique_ptr<TileCache> m_tileCache;
    std::unique_ptr<TileLoadQueue> m_loadQueue;
};
