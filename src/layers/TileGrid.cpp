/*
 * Draws a movable, zoomable grid of map tiles and loads them as the view changes. View changes
 * edit m_world and mark the grid dirty; the next frame or queue tick runs onRender, which applies
 * the bounds, picks a tile level, fills the well and places the tiles. New tiles wait in
 * m_layersNeeded and m_tileQueue until processQueue passes them to loadNextURLForTile, which tries
 * the shared pictures, the local store and then the network. A tile enters m_tileCache once its
 * URL list is used up; the pool owns the shapes.
 */
#include "layers/TileGrid.h"

#include "layers/ICacheableMapProvider.h"
#include "layers/IMapProviderCacheManager.h"
#include "layers/Tile.h"
#include "layers/TileLoader.h"
#include "mapcore/DisplayNode.h"
#include "mapcore/FrameTicker.h"
#include "mapcore/IGoogleProvider.h"
#include "mapcore/IMapProvider.h"
#include "mapcore/MapEvent.h"
#include "protocol/DebugLogger.h"
#include "protocol/ProgressEvent.h"
#include "protocol/EventBroker.h"
#include "protocol/RequestManager.h"
#include "protocol/SyncManagerEvent.h"

#include <QGraphicsScene>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
const QString kLevelLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");

int& queueIntervalSetting()
{
    static int interval = TileGrid::QUEUE_INTERVAL;
    return interval;
}

// Decoded pictures shared by all grids. Both members hold the same URLs, the list in order of
// arrival, so that the oldest picture can be dropped first.
struct LoaderCache {
    QHash<QString, QImage> pictures;
    QStringList urls;
};

LoaderCache& loaderCache()
{
    static LoaderCache cache;
    return cache;
}

// Halves rounded up, as 3.5 gives 4 and -0.5 gives 0.
int roundHalfUp(double value)
{
    return int(std::floor(value + 0.5));
}
} // namespace

// The container of the tile shapes; its invisible backing catches pointer input
// where no tile is drawn.
class TileGrid::Well : public QGraphicsItem {
public:
    explicit Well(QGraphicsItem* parent) : QGraphicsItem(parent) { DisplayNode::setName(this, QStringLiteral("well")); }
    QRectF boundingRect() const override { return m_backing; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    void setBacking(const QRectF& rect)
    {
        if (rect == m_backing)
            return;
        // Qt must hear of a new bounding rectangle before it changes, or the scene keeps looking
        // for the item in its old place.
        prepareGeometryChange();
        m_backing = rect;
    }

private:
    QRectF m_backing;
};

// Zero or a negative value restores the default. A grid reads the interval in its constructor, so
// a change reaches only grids built afterwards.
void TileGrid::setQueueInterval(int ms)
{
    queueIntervalSetting() = ms > 0 ? ms : QUEUE_INTERVAL;
}

int TileGrid::queueInterval()
{
    return queueIntervalSetting();
}

bool TileGrid::loaderCacheContains(const QString& url)
{
    return loaderCache().pictures.contains(url);
}

const QStringList& TileGrid::cachedUrls()
{
    return loaderCache().urls;
}

void TileGrid::clearLoaderCache()
{
    loaderCache().pictures.clear();
    loaderCache().urls.clear();
}

// Level 3, column 5, row 2 gives "d:5:2"; level 26 has no letter and gives "z26:5:2".
QString TileGrid::tileKey(int column, int row, int zoom)
{
    // Levels past "z" keep counting in the key, so they stay distinct.
    const QString level = zoom >= 0 && zoom < kLevelLetters.size() ? QString(kLevelLetters[zoom])
                                                                    : QStringLiteral("z%1").arg(zoom);
    return level + u':' + QString::number(column) + u':' + QString::number(row);
}

TileGrid::TileGrid(double width, double height, bool, IMapProvider* provider, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_provider(provider), m_mapWidth(width), m_mapHeight(height)
{
    // The map widget relays every press and drag itself; the grid follows
    // through the layer.
    setAcceptedMouseButtons(Qt::NoButton);
    // calculateBounds multiplies by the tile size, so both sizes must be known before it runs.
    m_tileWidth = provider->tileWidth();
    m_tileHeight = provider->tileHeight();
    calculateBounds();
    m_tilePool = std::make_unique<TilePool>();
    m_tileCache = std::make_unique<TileCache>(m_tilePool.get());
    m_well = new Well(this);
    m_world = QTransform();
    m_queueTimer.setInterval(queueInterval());
    connect(&m_queueTimer, &QTimer::timeout, this, &TileGrid::processQueue);
    EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &TileGrid::onNetworkChange);
}

TileGrid::~TileGrid()
{
    EventBroker::unsubscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &TileGrid::onNetworkChange);
    cancelRequests();
    FrameTicker::getInstance()->removeFrameListener(this, &TileGrid::onFrame);
    // The pool owns the shapes: they leave the well before it goes.
    for (Tile* tile : std::as_const(m_wellTiles))
        tile->setParentItem(nullptr);
    m_wellTiles.clear();
    // The cache holds a bare pointer to the pool, so it goes first.
    m_tileCache.reset();
    m_tilePool.reset();
}

EventDispatcher* TileGrid::eventParent() const
{
    return DisplayNode::eventParentOf(this);
}

QGraphicsItem* TileGrid::well() const
{
    return m_well;
}

QList<Tile*> TileGrid::wellTiles() const
{
    QList<Tile*> tiles = m_wellTiles.values();
    // The hash has no order of its own; sorting by z value lists the tiles from bottom to top.
    std::sort(tiles.begin(), tiles.end(), [](Tile* l, Tile* r) { return l->zValue() < r->zValue(); });
    return tiles;
}

// --- View and matrix ---

double TileGrid::zoomLevel() const
{
    // Scale 1 is level 0 and scale 8 is level 3; a scale in between gives a fractional level, such
    // as about 2.58 for 6.
    return std::log2(scaleFactor());
}

void TileGrid::setZoomLevel(double level)
{
    if (level != zoomLevel())
        setScaleFactor(std::pow(2.0, level));
}

double TileGrid::scaleFactor() const
{
    // The length of the transformed x unit vector, which gives the right scale even when the
    // matrix also rotates.
    return std::sqrt(a() * a() + b() * b());
}

void TileGrid::setScaleFactor(double scale)
{
    const double old = scaleFactor();
    if (scale == old)
        return;
    // A negative m_startZoom means no zoom is under way, so this call sends its own start and stop
    // events. Within a wider zoom they are left to whoever opened it.
    const bool own = m_startZoom < 0;
    if (own)
        prepareForZooming();
    const double f = scale / old;
    // Scales about the centre of the view by moving the centre to the origin and back. In a view
    // 800 wide, doubling the scale takes a point at x 500 to 100, then 200, then 600.
    m_world = m_world * QTransform::fromTranslate(-m_mapWidth / 2, -m_mapHeight / 2) * QTransform::fromScale(f, f) *
              QTransform::fromTranslate(m_mapWidth / 2, m_mapHeight / 2);
    setDirty(true);
    if (own)
        doneZooming();
}

void TileGrid::setComponents(double a, double b, double c, double d, double tx, double ty)
{
    m_world.setMatrix(a, b, 0, c, d, 0, tx, ty, 1);
    setDirty(true);
}

void TileGrid::setDirty(bool dirty)
{
    m_dirty = dirty;
    if (dirty)
        dropCaches();
}

// All four values derive from m_world; if they outlived a change, points would be converted with
// the former view.
void TileGrid::dropCaches()
{
    m_inverted.reset();
    m_topLeft.reset();
    m_bottomRight.reset();
    m_center.reset();
}

void TileGrid::setMatrix(const QTransform& matrix)
{
    m_world = matrix;
    // Makes the next render send CHANGE even when the bounds leave this matrix as it was given.
    m_matrixChanged = true;
    setDirty(true);
}

const QTransform& TileGrid::invertedMatrix()
{
    if (!m_inverted) {
        const double s = scaleFactor();
        // Takes view pixels to tile units at the current level: undo the matrix, then multiply by
        // the scale and divide by the tile size. At scale 4 with no offset and 256-pixel tiles, x
        // 512 becomes 128, then column 2.
        m_inverted = m_world.inverted() * QTransform::fromScale(s / m_tileWidth, s / m_tileHeight);
    }
    return *m_inverted;
}

Coordinate TileGrid::viewCoordinate(const QPointF& point)
{
    const QPointF p = invertedMatrix().map(point);
    return Coordinate(p.y(), p.x(), zoomLevel());
}

Coordinate TileGrid::topLeftCoordinate()
{
    if (!m_topLeft)
        m_topLeft = viewCoordinate(QPointF(0, 0));
    return *m_topLeft;
}

Coordinate TileGrid::bottomRightCoordinate()
{
    if (!m_bottomRight)
        m_bottomRight = viewCoordinate(QPointF(m_mapWidth, m_mapHeight));
    return *m_bottomRight;
}

Coordinate TileGrid::centerCoordinate()
{
    if (!m_center)
        m_center = viewCoordinate(QPointF(m_mapWidth / 2, m_mapHeight / 2));
    return *m_center;
}

void TileGrid::setSize(double width, double height)
{
    m_mapWidth = width;
    m_mapHeight = height;
}

void TileGrid::resizeTo(const QPointF& size)
{
    if (size.x() != m_mapWidth || size.y() != m_mapHeight) {
        // Half the growth goes to each side, so the place at the centre stays there: widening from
        // 800 to 1000 moves the map by 100.
        m_world = m_world * QTransform::fromTranslate((size.x() - m_mapWidth) / 2, (size.y() - m_mapHeight) / 2);
        m_mapWidth = size.x();
        m_mapHeight = size.y();
        setDirty(true);
        onRender();
    }
    // Set even when the size is unchanged, because the backing of a new grid starts empty.
    m_well->setBacking(QRectF(0, 0, m_mapWidth, m_mapHeight));
}

void TileGrid::resetTiles(const Coordinate& coordinate)
{
    const double s = std::pow(2.0, coordinate.zoom);
    // Brings the coordinate to the centre of the view. At 800 wide with 256-pixel tiles, column 2
    // starts at 512 after scaling, so the translation is 400 - 512 = -112.
    m_world = QTransform(s, 0, 0, s, m_mapWidth / 2 - m_tileWidth * coordinate.column,
                         m_mapHeight / 2 - m_tileHeight * coordinate.row);
    setDirty(true);
}

void TileGrid::mouseDragged(const MapEvent& event)
{
    if (!event.panDelta)
        return;
    // This is the item's own scale, not the map scale in m_world. At an item scale of 2, a drag of
    // 10 moves the matrix by 5; zero is replaced by 1 to avoid a division by zero.
    const double sx = scale() != 0 ? scale() : 1;
    m_world = m_world * QTransform::fromTranslate(event.panDelta->x() / sx, event.panDelta->y() / sx);
    setDirty(true);
}

QPointF TileGrid::coordinatePoint(const Coordinate& coordinate, const QGraphicsItem* target)
{
    // Brings the coordinate to the current level before placing it in proportion between the
    // view's corners: column 3 at level 4 is column 6 at level 5.
    const double f = std::pow(2.0, zoomLevel() - coordinate.zoom);
    const double column = coordinate.column * f;
    const double row = coordinate.row * f;
    const Coordinate tl = topLeftCoordinate();
    const Coordinate br = bottomRightCoordinate();
    const QPointF point(m_mapWidth * (column - tl.column) / (br.column - tl.column),
                        m_mapHeight * (row - tl.row) / (br.row - tl.row));
    // Without a target, or with the grid itself, the point stays in grid coordinates; another item
    // gets it by way of the scene.
    if (target && target != this)
        return target->mapFromScene(mapToScene(point));
    return point;
}

Coordinate TileGrid::pointCoordinate(const QPointF& point, const QGraphicsItem* target)
{
    QPointF p = point;
    if (target && target != this)
        p = mapFromScene(target->mapToScene(point));
    return viewCoordinate(p);
}

void TileGrid::prepareForZooming()
{
    // A zoom still open is closed first, so its stop event goes out before the new start event.
    if (m_startZoom >= 0)
        doneZooming();
    m_startZoom = zoomLevel();
    m_zooming = true;
    MapEvent event(MapEvent::START_ZOOMING, {m_startZoom});
    dispatchEvent(event);
}

void TileGrid::doneZooming()
{
    const double now = zoomLevel();
    MapEvent event(MapEvent::STOP_ZOOMING, {now});
    // The delta needs the starting level, so m_startZoom is reset only after the event has been
    // sent.
    event.zoomDelta = now - m_startZoom;
    dispatchEvent(event);
    m_startZoom = -1;
    m_zooming = false;
}

void TileGrid::setMapProvider(IMapProvider* provider)
{
    m_provider = provider;
    m_tileWidth = provider->tileWidth();
    m_tileHeight = provider->tileHeight();
    calculateBounds();
    // Tile keys hold only level, column and row, so tiles of the former provider would be taken
    // for those of the new one if they stayed.
    clearEverything();
}

void TileGrid::calculateBounds()
{
    const QList<Coordinate> limits = m_provider->outerLimits();
    // With fewer than two limits the bounds keep their earlier values.
    if (limits.size() < 2)
        return;
    const Coordinate& tl = limits[0];
    const Coordinate& br = limits[1];
    m_maxZoom = std::max(tl.zoom, br.zoom);
    m_minZoom = std::min(tl.zoom, br.zoom);
    // The limits are kept in pixels of level 0, which lets enforceBounds compare them with the
    // view's corners at any zoom.
    const Coordinate tl0 = tl.zoomTo(0);
    const Coordinate br0 = br.zoomTo(0);
    m_minTx = tl0.column * m_tileWidth;
    m_maxTx = br0.column * m_tileWidth;
    m_minTy = tl0.row * m_tileHeight;
    m_maxTy = br0.row * m_tileHeight;
}

bool TileGrid::enforceBounds()
{
    if (!enforceBoundsEnabled)
        return false;
    // The zoom is clamped before the corners are read, since a new scale moves them.
    const double level = zoomLevel();
    if (level < m_minZoom)
        setScaleFactor(std::pow(2.0, m_minZoom));
    else if (level > m_maxZoom)
        setScaleFactor(std::pow(2.0, m_maxZoom));

    const Coordinate tl = topLeftCoordinate().zoomTo(0);
    const Coordinate br = bottomRightCoordinate().zoomTo(0);
    const double s = scaleFactor();
    bool moved = false;
    // One axis: returns the new translation, or the old one when nothing applies.
    auto hold = [&](double low, double high, double min, double max, double extent, double t) {
        // The view spans more than the map on this axis, so the map is centred: extent 800, bounds
        // 0 to 256 and scale 2 give (800 - 512) / 2 = 144.
        if (high - low > max - min) {
            moved = true;
            return (extent - (min + max) * s) / 2;
        }
        // The view begins before the map does, so it is pushed back to the edge: low -10, min 0
        // and scale 2 lower the translation by 20.
        if (low < min) {
            moved = true;
            return t + (low - min) * s;
        }
        if (high > max) {
            moved = true;
            return t + (high - max) * s;
        }
        return t;
    };
    const double newTx = hold(tl.column * m_tileWidth, br.column * m_tileWidth, m_minTx, m_maxTx, m_mapWidth, tx());
    const double newTy = hold(tl.row * m_tileHeight, br.row * m_tileHeight, m_minTy, m_maxTy, m_mapHeight, ty());
    if (moved) {
        m_world.setMatrix(a(), b(), 0, c(), d(), 0, newTx, newTy, 1);
        // The cached corners are dropped without marking the grid dirty; onRender reads fresh ones
        // right after this.
        dropCaches();
    }
    return moved;
}

// --- Render ---

void TileGrid::onFrame(Event&)
{
    onRender();
}

QVariant TileGrid::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This change is reported once the move is complete, with a null scene when the grid has left
    // it. Frames and the queue timer therefore run only while the grid is in a scene.
    if (change == ItemSceneHasChanged) {
        if (value.value<QGraphicsScene*>())
            startOnScreen();
        else
            stopOnScreen();
    }
    return QGraphicsObject::itemChange(change, value);
}

void TileGrid::startOnScreen()
{
    m_onScreen = true;
    FrameTicker::getInstance()->addFrameListener(this, &TileGrid::onFrame);
    m_queueTimer.start();
    // Forces a first render even if nothing changed while the grid was away; m_onScreen has to be
    // set by now, or onRender would return at once.
    setDirty(true);
    onRender();
}

void TileGrid::stopOnScreen()
{
    m_onScreen = false;
    FrameTicker::getInstance()->removeFrameListener(this, &TileGrid::onFrame);
    m_queueTimer.stop();
}

// Runs only for a changed view on screen. The bounds come first, because the level, the tile range
// and the positions are all worked out from the corrected matrix, and at most one CHANGE goes out
// per render.
void TileGrid::onRender()
{
    if (!m_dirty || !m_onScreen)
        return;
    if (enforceBounds()) {
        Event changed(CHANGE);
        dispatchEvent(changed);
    } else if (m_matrixChanged) {
        m_matrixChanged = false;
        Event changed(CHANGE);
        dispatchEvent(changed);
    }

    // The nearest whole level, held within the provider's range: a view at 3.5 uses the tiles of
    // level 4 shrunk, one at 3.4 those of level 3 enlarged.
    const int z = int(std::min(m_maxZoom, std::max(m_minZoom, double(roundHalfUp(zoomLevel())))));
    if (z != m_currentTileZoom) {
        m_previousTileZoom = m_currentTileZoom;
        // What a level lacked says nothing of another.
        m_missingUrls.clear();
    }
    m_currentTileZoom = z;

    const Coordinate tl = topLeftCoordinate().zoomTo(z);
    const Coordinate br = bottomRightCoordinate().zoomTo(z);
    const int minCol = int(std::floor(tl.column)) - m_tileBuffer;
    // Above an item scale of 2 the range reaches one further: a right edge at 4.3 gives column 5
    // instead of 4, before the buffer is added.
    const int maxCol = int(scale() > 2 ? std::ceil(br.column) : std::floor(br.column)) + m_tileBuffer;
    const int minRow = int(std::floor(tl.row)) - m_tileBuffer;
    const int maxRow = int(scale() > 2 ? std::ceil(br.row) : std::floor(br.row)) + m_tileBuffer;

    repopulateVisibleTiles(minCol, maxCol, minRow, maxRow);

    for (Tile* tile : std::as_const(m_visibleTiles)) {
        if (m_layersNeeded.contains(tile->key))
            continue;
        // Moving a seen key to the end keeps the list in order of last sight, oldest first. Tiles
        // still waiting for URLs are passed over, as they are not in the cache yet.
        m_recentlySeen.removeOne(tile->key);
        m_recentlySeen.append(tile->key);
    }

    const QSet<Tile*> visible(m_visibleTiles.begin(), m_visibleTiles.end());
    const QList<Tile*> inWell = wellTiles();
    for (auto it = inWell.crbegin(); it != inWell.crend(); ++it) {
        Tile* tile = *it;
        if (visible.contains(tile))
            continue;
        // A cached tile only leaves the well and can come back later. One that is not cached has
        // no other holder, so its pending work is dropped and its shape returned to the pool.
        removeFromWell(tile);
        tile->hide();
        if (!m_tileCache->containsKey(tile->key))
            discardTile(tile);
    }

    positionTiles(tl.column, tl.row);

    // The limit is at least the number of visible tiles; with a smaller one retainKeys could
    // return shapes to the pool while they are on show.
    const int keep = std::max(int(m_visibleTiles.size()), maxTilesToKeep);
    if (m_recentlySeen.size() > keep) {
        m_recentlySeen = m_recentlySeen.mid(m_recentlySeen.size() - keep);
        m_tileCache->retainKeys(m_recentlySeen);
    }

    const Coordinate centre = centerCoordinate().zoomTo(z);
    m_centerRow = centre.row;
    m_centerColumn = centre.column;
    m_dirty = false;
}

void TileGrid::repopulateVisibleTiles(int minCol, int maxCol, int minRow, int maxRow)
{
    // Behind a hidden parent nothing new is queued, and the last visible list stays in use for the
    // rest of the render.
    if (parentItem() && !parentItem()->isVisible())
        return;
    m_visibleTiles.clear();
    m_triedParents.clear();
    // Both ends are included, so a difference equal to the limit already means one tile more. The
    // list has been cleared by now, and onRender goes on to empty the well.
    if (maxCol - minCol >= MAX_TILES_PER_AXIS || maxRow - minRow >= MAX_TILES_PER_AXIS) {
        DebugLogger::error(TOO_MANY_TILES, this, "repopulateVisibleTiles");
        return;
    }
    const int z = m_currentTileZoom;
    const bool google = dynamic_cast<IGoogleProvider*>(m_provider) != nullptr;
    const double levelSize = std::pow(2.0, z);
    for (int col = minCol; col <= maxCol; ++col) {
        for (int row = minRow; row <= maxRow; ++row) {
            // A level of this kind of provider has 2^z columns and rows: at level 3 only 0 to 7
            // exist, and buffer tiles beyond them are skipped.
            if (google && (col < 0 || row < 0 || col >= levelSize || row >= levelSize))
                continue;
            const QString key = tileKey(col, row, z);
            // A tile is looked for in the well, then in the cache, and only then taken from the
            // pool and queued, so a key has one shape in the well.
            Tile* tile = m_wellTiles.value(key);
            if (!tile) {
                if (Tile* cached = m_tileCache->getTile(key)) {
                    tile = cached;
                    tile->showNow();
                } else {
                    tile = m_tilePool->getTile(col, row, z);
                    tile->key = key;
                    queueTileUrls(tile);
                }
                addToWellTop(tile);
            }
            m_visibleTiles.append(tile);
            // Until its own picture is complete, the place is covered with tiles of other levels
            // where there are any.
            if (!tile->isShowing() || m_layersNeeded.contains(key))
                searchSubstitutes(tile);
        }
    }
}

void TileGrid::queueTileUrls(Tile* tile)
{
    const std::optional<QStringList> urls = m_provider->getTileUrls(Coordinate(tile->row, tile->column, tile->zoom));
    if (urls && !urls->isEmpty()) {
        m_layersNeeded.insert(tile->key, *urls);
        m_tileQueue.push(tile);
    } else {
        // Without a URL there is nothing to wait for, so the tile is shown as it is and counts as
        // done.
        tile->showNow();
    }
}

void TileGrid::positionTiles(double column0, double row0)
{
    const int z = m_currentTileZoom;
    const double level = zoomLevel();
    const double k = std::pow(2.0, level - z);
    // During a zoom the positions stay fractional, since steps of whole pixels would make the
    // tiles jitter as the scale changes.
    const bool round = roundPositionsEnabled && m_startZoom < 0;
    for (Tile* tile : std::as_const(m_visibleTiles)) {
        // Expresses a tile of another level in columns of the current one: at level 5, column 2 of
        // level 3 has factor 4 and starts at column 8.
        const double factor = std::pow(2.0, z - tile->zoom);
        // Rounded scales make a tile end on a whole pixel: half a level down, 256 pixels shrink to
        // about 181.02, which becomes 182 / 256.
        const double size = roundScalesEnabled
                                ? std::ceil(std::pow(2.0, level - tile->zoom) * m_tileWidth) / m_tileWidth
                                : std::pow(2.0, level - tile->zoom);
        double x = (factor * tile->column - column0) * m_tileWidth * k;
        double y = (factor * tile->row - row0) * m_tileHeight * k;
        if (round) {
            x = std::round(x);
            y = std::round(y);
        }
        tile->setScale(size);
        tile->setPos(x, y);
    }
}

void TileGrid::addToWellTop(Tile* tile)
{
    // The top value only rises and the bottom value only falls, so a new tile covers earlier ones,
    // while substitutes put in by addToWellBottom lie beneath.
    tile->setZValue(++m_topZ);
    tile->setParentItem(m_well);
    DisplayNode::setName(tile, tile->key);
    m_wellTiles.insert(tile->key, tile);
}

void TileGrid::addToWellBottom(Tile* tile)
{
    tile->setZValue(--m_bottomZ);
    tile->setParentItem(m_well);
    DisplayNode::setName(tile, tile->key);
    m_wellTiles.insert(tile->key, tile);
}

void TileGrid::removeFromWell(Tile* tile)
{
    m_wellTiles.remove(tile->key);
    tile->setParentItem(nullptr);
    // Losing its parent leaves the tile in the scene as a top-level item, so it has to be taken
    // out separately.
    if (QGraphicsScene* s = tile->scene())
        s->removeItem(tile);
}

// The pending tables are cleared while the tile still carries its key; once returned, the shape
// may be handed out under another one.
void TileGrid::discardTile(Tile* tile)
{
    m_layersNeeded.remove(tile->key);
    m_cacheReadUrls.remove(tile->key);
    m_tileQueue.remove(tile);
    m_tilePool->returnTile(tile);
}

void TileGrid::clearEverything()
{
    const QList<Tile*> inWell = m_wellTiles.values();
    for (Tile* tile : inWell) {
        removeFromWell(tile);
        tile->hide();
        // Cached tiles are returned by the cache's own clear below; discarding them here as well
        // would return them twice.
        if (!m_tileCache->containsKey(tile->key))
            discardTile(tile);
    }
    cancelRequests();
    m_layersNeeded.clear();
    m_cacheReadUrls.clear();
    m_missingUrls.clear();
    m_recentlySeen.clear();
    m_tileQueue.clear();
    m_tileCache->clear();
    m_visibleTiles.clear();
    setDirty(true);
}

// --- Substitutes from other levels ---

std::pair<int, int> TileGrid::parentCoord(int column, int row, int zoom, int parentZoom)
{
    const double n = std::pow(2.0, zoom - parentZoom);
    // floor keeps negative columns on the right parent: column -1 one level up is -0.5 and gives
    // -1, where truncation would give 0. Column 5 two levels up gives 1.
    return {int(std::floor(column / n)), int(std::floor(row / n))};
}

QString TileGrid::parentKey(int column, int row, int zoom, int parentZoom)
{
    const auto [c, r] = parentCoord(column, row, zoom, parentZoom);
    return tileKey(c, r, parentZoom);
}

QStringList TileGrid::childKeys(int column, int row, int zoom, int childZoom)
{
    // Each level doubles both axes: two levels down n is 4, so column 3 covers columns 12 to 15
    // and 16 keys are returned. childZoom must not be below zoom.
    const int n = 1 << (childZoom - zoom);
    QStringList keys;
    keys.reserve(n * n);
    for (int c = column * n; c < column * n + n; ++c)
        for (int r = row * n; r < row * n + n; ++r)
            keys.append(tileKey(c, r, childZoom));
    return keys;
}

// Only finished tiles qualify, since only they are cached. A substitute goes beneath the others
// and joins m_visibleTiles, without which onRender would take it out of the well again.
Tile* TileGrid::ensureVisible(const QString& key)
{
    if (!m_tileCache->containsKey(key))
        return nullptr;
    Tile* tile = m_wellTiles.value(key);
    if (!tile) {
        tile = m_tileCache->getTile(key);
        addToWellBottom(tile);
    }
    tile->showNow();
    if (!m_visibleTiles.contains(tile))
        m_visibleTiles.append(tile);
    return tile;
}

Tile* TileGrid::requestLoad(int column, int row, int zoom)
{
    const QString key = tileKey(column, row, zoom);
    // Callers try ensureVisible first, which succeeds for a cached key, so getting here with one
    // means that order was broken.
    if (m_tileCache->containsKey(key))
        throw std::logic_error("requested load for an already cached tile");
    Tile* tile = m_wellTiles.value(key);
    if (!tile) {
        tile = m_tilePool->getTile(column, row, zoom);
        tile->key = key;
        queueTileUrls(tile);
        addToWellTop(tile);
    }
    return tile;
}

void TileGrid::searchSubstitutes(const Tile* tile)
{
    const int z = m_currentTileZoom;
    const int c = tile->column;
    const int r = tile->row;
    bool foundParent = false;
    int hits = 0;
    // After zooming in, the coarser level was the one last on show, so parents are tried first;
    // after zooming out, children are.
    const bool deeper = z > m_previousTileZoom;
    auto join = [this](Tile* t) {
        if (!m_visibleTiles.contains(t))
            m_visibleTiles.append(t);
    };
    if (deeper) {
        if (maxParentSearch > 0 && z > m_minZoom) {
            const QString key = parentKey(c, r, z, z - 1);
            // Up to four neighbours share this parent, and the first to ask marks it, so the
            // lookup and any load happen once per render.
            if (!m_triedParents.contains(key)) {
                m_triedParents.insert(key);
                if (ensureVisible(key)) {
                    foundParent = true;
                } else if (1 < maxParentLoad) {
                    const auto [pc, pr] = parentCoord(c, r, z, z - 1);
                    join(requestLoad(pc, pr, z - 1));
                }
            }
        }
    } else if (maxChildSearch > 0 && z < m_maxZoom) {
        const int last = int(std::min(m_maxZoom, double(z + maxChildSearch)));
        for (int level = z + 1; level <= last; ++level) {
            const QStringList keys = childKeys(c, r, z, level);
            for (const QString& key : keys)
                if (ensureVisible(key))
                    ++hits;
            // A full set of children covers the whole tile, so deeper levels are not needed.
            if (hits == keys.size())
                break;
        }
    }
    // Four is a full set one level down; with fewer hits and no parent found, coarser levels are
    // searched to fill the gaps.
    const bool wanted = !foundParent && hits < 4;
    if (!wanted || maxParentSearch <= 1 || z <= m_minZoom)
        return;
    const int stop = int(std::max(m_minZoom, double(z - maxParentSearch)));
    // Zooming in has already dealt with z - 1, so the climb starts one level higher.
    for (int level = deeper ? z - 2 : z - 1; level >= stop; --level) {
        const QString key = parentKey(c, r, z, level);
        // An earlier tile has already climbed from this parent, so the levels above it need no
        // second search.
        if (m_triedParents.contains(key))
            break;
        m_triedParents.insert(key);
        if (ensureVisible(key))
            break;
        // Limits how far up tiles are downloaded and not merely looked up: with maxParentLoad 3,
        // levels z - 1 and z - 2 are.
        if (z - level < maxParentLoad) {
            const auto [pc, pr] = parentCoord(c, r, z, level);
            join(requestLoad(pc, pr, level));
        }
    }
}

// --- Loading ---

IMapProviderCacheManager* TileGrid::cacheManager() const
{
    if (auto* cacheable = dynamic_cast<ICacheableMapProvider*>(m_provider))
        return cacheable->cacheManager().get();
    return nullptr;
}

bool TileGrid::centerDistanceLess(const Tile* l, const Tile* r) const
{
    const int z = m_currentTileZoom;
    if (l->zoom == z && r->zoom == z) {
        auto distance = [this](const Tile* t) {
            // Half a tile is added to measure from the tile's middle. The squared distance is cut
            // to a whole number, so near equals tie: 0.5 counts as 0 and 2.5 as 2.
            const double dr = t->row + 0.5 - m_centerRow;
            const double dc = t->column + 0.5 - m_centerColumn;
            return qint64(dr * dr + dc * dc);
        };
        return distance(l) < distance(r);
    }
    // Tiles off the current level are ranked by how many levels away they are.
    return std::abs(l->zoom - z) < std::abs(r->zoom - z);
}

void TileGrid::processQueue()
{
    // A view changed since the last frame is rendered first, so that no tile
    // of a view already left is asked for.
    if (m_dirty)
        onRender();
    if (m_openRequests.size() < maxOpenRequests && m_tileQueue.length() > 0) {
        // Tiles that left the view while waiting lose their place and their URLs, so the request
        // slots go to what is on show.
        const QList<Tile*> dropped = m_tileQueue.retainAll(m_visibleTiles);
        for (Tile* tile : dropped)
            m_layersNeeded.remove(tile->key);
        if (maxParentLoad == 0) {
            m_tileQueue.sortTiles([this](const Tile* l, const Tile* r) { return centerDistanceLess(l, r); });
        } else {
            m_tileQueue.sortTiles([this](const Tile* l, const Tile* r) {
                // When parents are loaded too, coarser tiles go first, since one of them covers
                // the area of several finer ones.
                if (l->zoom != r->zoom)
                    return l->zoom < r->zoom;
                return centerDistanceLess(l, r);
            });
        }
        while (m_openRequests.size() < maxOpenRequests && m_tileQueue.length() > 0) {
            Tile* tile = m_tileQueue.shift();
            // Loading starts only if the well still holds this very shape under its key.
            if (m_wellTiles.value(tile->key) == tile)
                loadNextURLForTile(tile);
        }
    }
    // Events come from comparing the open count with that of the last tick: 0 to 3 sends
    // BEGIN_TILE_LOADING, 3 to 1 sends progress 2 of 3, and 1 to 0 sends progress followed by
    // ALL_TILES_LOADED.
    const int open = int(m_openRequests.size());
    if (m_previousOpenRequests == 0 && open > 0) {
        MapEvent begin(MapEvent::BEGIN_TILE_LOADING);
        dispatchEvent(begin);
    } else if (m_previousOpenRequests > 0) {
        ProgressEvent progress(ProgressEvent::PROGRESS, m_previousOpenRequests - open, m_previousOpenRequests);
        dispatchEvent(progress);
        if (open == 0) {
            MapEvent done(MapEvent::ALL_TILES_LOADED);
            dispatchEvent(done);
            // One more render takes out substitutes no longer needed and enters the finished tiles
            // in the recently seen list.
            setDirty(true);
        }
    }
    m_previousOpenRequests = open;
}

void TileGrid::showLoaded(Tile* tile)
{
    if (m_currentTileZoom - tile->zoom <= maxParentLoad)
        tile->show();
    else
        tile->showNow();
}

void TileGrid::finishTile(Tile* tile)
{
    showLoaded(tile);
    m_tileCache->putTile(tile);
    // A missing entry here is what marks the tile as finished for onRender and the substitute
    // search.
    m_layersNeeded.remove(tile->key);
    m_cacheReadUrls.remove(tile->key);
}

// Works through the tile's URLs in order, drawing each picture in turn. Shared pictures are
// handled within the loop; a store read or a download leaves it, and its callback calls this
// method again for the next URL. An empty list completes the tile, while a missing entry means it
// is no longer waited for.
void TileGrid::loadNextURLForTile(Tile* tile)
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
        if (cacheLoaders) {
            const auto cached = loaderCache().pictures.constFind(url);
            if (cached != loaderCache().pictures.constEnd()) {
                tile->drawBitmapData(*cached);
                continue;
            }
        }
        if (IMapProviderCacheManager* manager = cacheManager(); manager && manager->hasTile(tile->key)) {
            // The URL has already left the list, so it is kept here in case the stored bytes prove
            // unusable and it must be downloaded.
            m_cacheReadUrls.insert(tile->key, url);
            // The store may answer after the grid is gone; the guarded pointer is null by then and
            // the answer is ignored.
            QPointer<TileGrid> self(this);
            const QString key = tile->key;
            manager->getTile(key, [self, key](const QString& storedKey, const QByteArray& bytes) {
                if (self)
                    self->onCachedTile(key, storedKey, bytes);
            });
            return;
        }
        // A URL already found missing at this level is not requested again until the level or the
        // network changes.
        if (m_missingUrls.contains(url)) {
            showFailed(tile);
            return;
        }
        auto* loader = new TileLoader(tile->key, this);
        const bool started = loader->load(
            url, [this](TileLoader* l, const QImage& picture) { onLoadEnd(l, picture); },
            [this](TileLoader* l) { onLoadError(l); });
        if (!started) {
            delete loader;
            tile->paintError(m_tileWidth, m_tileHeight);
            return;
        }
        m_openRequests.append(loader);
        return;
    }
}

void TileGrid::removeOpenRequest(TileLoader* loader)
{
    for (qsizetype i = m_openRequests.size() - 1; i >= 0; --i) {
        if (m_openRequests[i] == loader) {
            m_openRequests.removeAt(i);
            break;
        }
    }
    loader->close();
    // This is reached from the loader's own callback, so deleting it at once would pull it from
    // under the running call. The freed slot is filled on a later queue tick.
    loader->deleteLater();
}

void TileGrid::onLoadEnd(TileLoader* loader, const QImage& picture)
{
    if (cacheLoaders && !loaderCache().pictures.contains(loader->url())) {
        LoaderCache& cache = loaderCache();
        cache.pictures.insert(loader->url(), picture);
        cache.urls.append(loader->url());
        // Past the limit the oldest URL leaves both the list and the pictures, which keeps the two
        // in step.
        if (cache.urls.size() > maxLoaderCacheSize)
            cache.pictures.remove(cache.urls.takeFirst());
    }
    // The key and the bytes are taken before the loader is closed, as both are needed afterwards.
    const QString key = loader->key();
    const QByteArray bytes = loader->bytes();
    removeOpenRequest(loader);
    Tile* tile = m_wellTiles.value(key);
    // The tile may have left the well during the download; a shared copy made above still serves
    // later requests.
    if (!tile)
        return;
    tile->drawBitmapData(picture);
    loadNextURLForTile(tile);
    // Stored only after the next URL has been started: earlier, hasTile could turn that URL into a
    // read of the picture just drawn.
    if (IMapProviderCacheManager* manager = cacheManager())
        manager->putTile(key, bytes, picture);
}

void TileGrid::onLoadError(TileLoader* loader)
{
    const QString key = loader->key();
    if (loader->missing())
        m_missingUrls.insert(loader->url());
    removeOpenRequest(loader);
    Tile* tile = m_wellTiles.value(key);
    if (!tile)
        return;
    showFailed(tile);
}

// Gives up the whole tile, including URLs not yet tried. It is shown blank but not cached, so once
// it has left the well a later visit starts afresh.
void TileGrid::showFailed(Tile* tile)
{
    m_layersNeeded.remove(tile->key);
    m_cacheReadUrls.remove(tile->key);
    tile->paintError(m_tileWidth, m_tileHeight);
    showLoaded(tile);
}

void TileGrid::onNetworkChange(SyncManagerEvent&)
{
    // Another network may reach a server that has them.
    m_missingUrls.clear();
}

void TileGrid::onCachedTile(const QString& askedKey, const QString& storedKey, const QByteArray& bytes)
{
    const QString key = storedKey.isEmpty() ? askedKey : IMapProviderCacheManager::gridKey(storedKey);
    Tile* tile = m_wellTiles.value(key);
    // The answer may come late: the tile must still be in the well and still waiting, or a
    // finished picture could be overdrawn.
    if (!tile || !m_layersNeeded.contains(key))
        return;
    if (storedKey.isEmpty() || bytes.isEmpty()) {
        onUnusableCachedTile(tile);
        return;
    }
    reloadByteArray(bytes, tile);
}

void TileGrid::reloadByteArray(const QByteArray& bytes, Tile* tile)
{
    // This loader stays out of m_openRequests, so decoding stored bytes takes no request slot and
    // cancelRequests does not reach it; the callback releases it.
    auto* loader = new TileLoader(tile->key, this);
    loader->loadBytes(bytes, [this](TileLoader* l, const QImage& picture) {
        const QString key = l->key();
        l->deleteLater();
        // Looked up again by key, because the shape passed in may have been returned to the pool
        // before decoding ends.
        Tile* target = m_wellTiles.value(key);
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

void TileGrid::onUnusableCachedTile(Tile* tile)
{
    const QString url = m_cacheReadUrls.take(tile->key);
    DebugLogger::warn(QStringLiteral("Tuile du cache local illisible, retirée du cache: ") + tile->key, this,
                      "onCachedTile");
    // The stored copy is dropped before any retry, since hasTile would otherwise lead back to the
    // same bytes.
    if (IMapProviderCacheManager* manager = cacheManager())
        manager->dropTile(tile->key);
    if (RequestManager::IS_ONLINE && !url.isEmpty()) {
        // The URL returns to the head of the list, so layers drawn one over another keep their
        // order, and the tile waits for a request slot like any other.
        m_layersNeeded[tile->key].prepend(url);
        m_tileQueue.push(tile);
        return;
    }
    // Offline or without a remembered URL there is nothing to retry, so the tile ends blank and
    // leaves the waiting list.
    m_layersNeeded.remove(tile->key);
    tile->paintError(m_tileWidth, m_tileHeight);
    showLoaded(tile);
}

void TileGrid::cancelRequests()
{
    // The list is emptied before the loaders are closed, so whatever closing sets off cannot alter
    // the copy being walked.
    const QList<TileLoader*> open = m_openRequests;
    m_openRequests.clear();
    for (TileLoader* loader : open) {
        loader->close();
        loader->deleteLater();
    }
}
