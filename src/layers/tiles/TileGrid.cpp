/*
 * Turns changes of the view into placed tiles. Panning, zooming and resizing alter the pyramid's
 * matrix and mark the grid dirty; onRender, called on each frame, works only when the grid is
 * dirty and on a scene. It holds the view within bounds, picks a whole level, gathers its tiles
 * from the well, the cache or the pool, queues the new ones, clears the others out of the well,
 * places what stays and trims the cache. The pool owns the tiles; the lists here hold plain
 * pointers.
 */
#include "layers/tiles/TileGrid.h"

#include "layers/tiles/Tile.h"
#include "mapcore/view/DisplayNode.h"
#include "mapcore/view/FrameTicker.h"
#include "mapcore/layers/IGoogleProvider.h"
#include "mapcore/layers/IMapProvider.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/events/SyncManagerEvent.h"

#include <QGraphicsScene>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// Halves rounded up, as 3.5 gives 4 and -0.5 gives 0.
int roundHalfUp(double value)
{
    // std::round would send -0.5 to -1.
    return int(std::floor(value + 0.5));
}
} // namespace

TileGrid::TileGrid(double width, double height, bool, IMapProvider* provider, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_provider(provider)
{
    // The map widget relays every press and drag itself; the grid follows
    // through the layer.
    setAcceptedMouseButtons(Qt::NoButton);
    m_pyramid.setSize(width, height);
    m_pyramid.setProvider(*provider);
    m_tilePool = std::make_unique<TilePool>();
    // The cache refers to the pool and the queue to the cache, so they are made in this order and
    // released in reverse.
    m_tileCache = std::make_unique<TileCache>(m_tilePool.get());
    m_well = new TileWell(this);
    m_loadQueue = std::make_unique<TileLoadQueue>(*this, *m_tileCache);
    EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &TileGrid::onNetworkChange);
}

TileGrid::~TileGrid()
{
    // Network events, requests and frame calls are stopped first, so that none reaches a grid
    // whose parts are being released.
    EventBroker::unsubscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &TileGrid::onNetworkChange);
    m_loadQueue->cancelRequests();
    FrameTicker::getInstance()->removeFrameListener(this, &TileGrid::onFrame);
    // The pool owns the shapes: they leave the well before it goes.
    m_well->releaseAll();
    m_loadQueue.reset();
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
    return m_well->stackedTiles();
}

// --- View and matrix ---

double TileGrid::zoomLevel() const
{
    return m_pyramid.zoomLevel();
}

void TileGrid::setZoomLevel(double level)
{
    // The scale is 2 to the power of the level: level 3 gives 8.
    if (level != zoomLevel())
        setScaleFactor(std::pow(2.0, level));
}

double TileGrid::scaleFactor() const
{
    return m_pyramid.scaleFactor();
}

void TileGrid::setScaleFactor(double scale)
{
    const double old = scaleFactor();
    if (scale == old)
        return;
    // Outside a running zoom the call sends its own start and stop events; within one begun by
    // prepareForZooming, ending it is left to whoever began it.
    const bool own = m_startZoom < 0;
    if (own)
        prepareForZooming();
    const double f = scale / old;
    const double w = mapWidth();
    const double h = mapHeight();
    // Scales around the centre of the view: move it to the origin, scale, move back. In a view 800
    // wide, doubling the scale takes a point at 500, which is 100 from the centre, to 600.
    m_pyramid.setWorld(m_pyramid.world() * QTransform::fromTranslate(-w / 2, -h / 2) * QTransform::fromScale(f, f) *
                       QTransform::fromTranslate(w / 2, h / 2));
    setDirty(true);
    if (own)
        doneZooming();
}

void TileGrid::setComponents(double a, double b, double c, double d, double tx, double ty)
{
    m_pyramid.setComponents(a, b, c, d, tx, ty);
    setDirty(true);
}

void TileGrid::setDirty(bool dirty)
{
    m_dirty = dirty;
    // What the pyramid has cached belongs to the old matrix, so this is called after each change
    // of it.
    if (dirty)
        m_pyramid.dropCaches();
}

void TileGrid::setMatrix(const QTransform& matrix)
{
    m_pyramid.setWorld(matrix);
    // Makes the next render dispatch CHANGE even if the bounds need no correction; a drag or a
    // zoom marks the grid dirty only.
    m_matrixChanged = true;
    setDirty(true);
}

Coordinate TileGrid::topLeftCoordinate()
{
    return m_pyramid.topLeftCoordinate();
}

Coordinate TileGrid::bottomRightCoordinate()
{
    return m_pyramid.bottomRightCoordinate();
}

Coordinate TileGrid::centerCoordinate()
{
    return m_pyramid.centerCoordinate();
}

void TileGrid::setSize(double width, double height)
{
    // Records the size without moving the view or asking for a render; resizeTo does both.
    m_pyramid.setSize(width, height);
}

void TileGrid::resizeTo(const QPointF& size)
{
    if (size.x() != mapWidth() || size.y() != mapHeight()) {
        // Half the growth goes into the offset, which keeps the same place at the centre: from 800
        // to 1000 wide, the content moves by 100. This needs the old size, so it comes before
        // setSize.
        m_pyramid.setWorld(m_pyramid.world() *
                           QTransform::fromTranslate((size.x() - mapWidth()) / 2, (size.y() - mapHeight()) / 2));
        m_pyramid.setSize(size.x(), size.y());
        setDirty(true);
        onRender();
    }
    m_well->setBacking(QRectF(0, 0, mapWidth(), mapHeight()));
}

void TileGrid::resetTiles(const Coordinate& coordinate)
{
    const double s = std::pow(2.0, coordinate.zoom);
    // The offset is in pixels of the target level. In a view 800 wide with tiles of 256, column 5
    // gives 400 - 1280 = -880, which puts the left edge of that column at 400.
    m_pyramid.setWorld(QTransform(s, 0, 0, s, mapWidth() / 2 - tileWidth() * coordinate.column,
                                  mapHeight() / 2 - tileHeight() * coordinate.row));
    setDirty(true);
}

void TileGrid::mouseDragged(const MapEvent& event)
{
    if (!event.panDelta)
        return;
    // The drag is measured outside the item's own scale: at scale 2 a drag of 10 moves the matrix
    // by 5. A zero scale counts as 1 to avoid dividing by it.
    const double sx = scale() != 0 ? scale() : 1;
    m_pyramid.setWorld(m_pyramid.world() *
                       QTransform::fromTranslate(event.panDelta->x() / sx, event.panDelta->y() / sx));
    setDirty(true);
}

QPointF TileGrid::coordinatePoint(const Coordinate& coordinate, const QGraphicsItem* target)
{
    const QPointF point = m_pyramid.viewPoint(coordinate);
    // Two items have only the scene in common, so another item's coordinates are reached through
    // it. No target means the grid's own coordinates; pointCoordinate does the reverse.
    if (target && target != this)
        return target->mapFromScene(mapToScene(point));
    return point;
}

Coordinate TileGrid::pointCoordinate(const QPointF& point, const QGraphicsItem* target)
{
    QPointF p = point;
    if (target && target != this)
        p = mapFromScene(target->mapToScene(point));
    return m_pyramid.viewCoordinate(p);
}

void TileGrid::prepareForZooming()
{
    // A zoom still open is closed first, so that its stop event comes before the new start.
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
    event.zoomDelta = now - m_startZoom;
    dispatchEvent(event);
    // -1 means that no zoom is running. It is restored after the dispatch: the delta needs the
    // start level, and listeners still find the zoom in progress.
    m_startZoom = -1;
    m_zooming = false;
}

void TileGrid::setMapProvider(IMapProvider* provider)
{
    m_provider = provider;
    m_pyramid.setProvider(*provider);
    // Tile keys name only level, column and row, so tiles of the old source would pass for those
    // of the new one.
    clearEverything();
}

bool TileGrid::enforceBounds()
{
    if (!enforceBoundsEnabled)
        return false;
    // The level is corrected before the position, because a change of scale moves the edges of the
    // view.
    const double level = zoomLevel();
    if (level < minZoom())
        setScaleFactor(std::pow(2.0, minZoom()));
    else if (level > maxZoom())
        setScaleFactor(std::pow(2.0, maxZoom()));
    return m_pyramid.holdWithinBounds();
}

// --- Render ---

void TileGrid::onFrame(Event&)
{
    onRender();
}

QVariant TileGrid::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This change is reported once the scene is already set; a null scene means the grid was taken
    // off it.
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
    // Set before onRender below, which returns at once while it is false.
    m_onScreen = true;
    FrameTicker::getInstance()->addFrameListener(this, &TileGrid::onFrame);
    m_loadQueue->start();
    setDirty(true);
    onRender();
}

void TileGrid::stopOnScreen()
{
    m_onScreen = false;
    FrameTicker::getInstance()->removeFrameListener(this, &TileGrid::onFrame);
    m_loadQueue->stop();
}

void TileGrid::onRender()
{
    // Off screen the dirty flag is kept, not cleared.
    if (!m_dirty || !m_onScreen)
        return;
    // CHANGE goes out before the corner coordinates are read, so a listener that moves the view is
    // taken into account in this render.
    if (enforceBounds()) {
        Event changed(CHANGE);
        dispatchEvent(changed);
    } else if (m_matrixChanged) {
        m_matrixChanged = false;
        Event changed(CHANGE);
        dispatchEvent(changed);
    }

    // Zoom 3.4 shows level 3 enlarged, 3.5 shows level 4 reduced; beyond the provider's range the
    // nearest allowed level serves.
    const int z = int(std::min(maxZoom(), std::max(minZoom(), double(roundHalfUp(zoomLevel())))));
    if (z != m_currentTileZoom) {
        // Changes only with the level, so it keeps telling searchSubstitutes whether the last
        // change went deeper or not.
        m_previousTileZoom = m_currentTileZoom;
        // What a level lacked says nothing of another.
        m_loadQueue->forgetMissing();
    }
    m_currentTileZoom = z;

    const Coordinate tl = topLeftCoordinate().zoomTo(z);
    const Coordinate br = bottomRightCoordinate().zoomTo(z);
    // Rounding down names the tile that holds a corner: edges at 4.3 and 7.6 give columns 4 to 7.
    // Above a display scale of 2 the far edge is rounded up and column 8 is taken too. The buffer
    // widens both sides.
    const int minCol = int(std::floor(tl.column)) - m_tileBuffer;
    const int maxCol = int(scale() > 2 ? std::ceil(br.column) : std::floor(br.column)) + m_tileBuffer;
    const int minRow = int(std::floor(tl.row)) - m_tileBuffer;
    const int maxRow = int(scale() > 2 ? std::ceil(br.row) : std::floor(br.row)) + m_tileBuffer;

    repopulateVisibleTiles(minCol, maxCol, minRow, maxRow);

    for (Tile* tile : std::as_const(m_visibleTiles)) {
        if (m_loadQueue->isWaiting(tile->key))
            continue;
        // Moving the key to the end keeps the list ordered from the least to the most recently
        // seen. Tiles still waiting for their picture are left out.
        m_recentlySeen.removeOne(tile->key);
        m_recentlySeen.append(tile->key);
    }

    const QSet<Tile*> visible(m_visibleTiles.begin(), m_visibleTiles.end());
    const QList<Tile*> inWell = wellTiles();
    for (auto it = inWell.crbegin(); it != inWell.crend(); ++it) {
        Tile* tile = *it;
        if (visible.contains(tile))
            continue;
        m_well->remove(tile);
        tile->hide();
        // A cached tile only leaves the well and can come back; one that is not cached must be
        // returned here or the pool would never see it again.
        if (!m_tileCache->containsKey(tile->key))
            discardTile(tile);
    }

    positionTiles(tl.column, tl.row);

    // With 40 visible tiles and a limit of 32, 40 are kept, so the keys just moved to the end are
    // not evicted.
    const int keep = std::max(int(m_visibleTiles.size()), maxTilesToKeep);
    if (m_recentlySeen.size() > keep) {
        m_recentlySeen = m_recentlySeen.mid(m_recentlySeen.size() - keep);
        m_tileCache->retainKeys(m_recentlySeen);
    }

    const Coordinate centre = centerCoordinate().zoomTo(z);
    m_centerRow = centre.row;
    m_centerColumn = centre.column;
    // Cleared last, because enforceBounds can set it again on the way; otherwise a corrected view
    // would be rendered twice.
    m_dirty = false;
}

void TileGrid::repopulateVisibleTiles(int minCol, int maxCol, int minRow, int maxRow)
{
    // Under a hidden parent the visible list stays as it was and nothing is queued.
    if (parentItem() && !parentItem()->isVisible())
        return;
    m_visibleTiles.clear();
    m_triedParents.clear();
    // Both ends count, so a difference of 27 means 28 tiles. The list is left empty, and onRender
    // then takes the remaining tiles out of the well.
    if (maxCol - minCol >= MAX_TILES_PER_AXIS || maxRow - minRow >= MAX_TILES_PER_AXIS) {
        DebugLogger::error(TOO_MANY_TILES, this, "repopulateVisibleTiles");
        return;
    }
    const int z = m_currentTileZoom;
    const bool google = dynamic_cast<IGoogleProvider*>(m_provider) != nullptr;
    const double levelSize = std::pow(2.0, z);
    for (int col = minCol; col <= maxCol; ++col) {
        for (int row = minRow; row <= maxRow; ++row) {
            // Level z has 2^z columns and rows: at level 3 they run from 0 to 7. Other providers
            // are not cut here.
            if (google && (col < 0 || row < 0 || col >= levelSize || row >= levelSize))
                continue;
            const QString key = tileKey(col, row, z);
            Tile* tile = m_well->tile(key);
            if (!tile) {
                if (Tile* cached = m_tileCache->getTile(key)) {
                    tile = cached;
                    tile->showNow();
                } else {
                    tile = m_tilePool->getTile(col, row, z);
                    // The key has to be in place before the queue and the well get the tile, as
                    // both are asked for tiles by key.
                    tile->key = key;
                    m_loadQueue->queueTileUrls(tile);
                }
                m_well->addToTop(tile);
            }
            m_visibleTiles.append(tile);
            if (!tile->isShowing() || m_loadQueue->isWaiting(key))
                searchSubstitutes(tile);
        }
    }
}

void TileGrid::positionTiles(double column0, double row0)
{
    const int z = m_currentTileZoom;
    const double level = zoomLevel();
    const double k = std::pow(2.0, level - z);
    const bool round = roundPositionsEnabled && m_startZoom < 0;
    for (Tile* tile : std::as_const(m_visibleTiles)) {
        // Brings the tile's column and row to the current level: a tile of level 2 in column 3
        // starts at column 12 of level 4.
        const double factor = std::pow(2.0, z - tile->zoom);
        // Rounding up to a whole pixel avoids gaps between neighbours: at zoom 3.5 a level 3 tile
        // of 256 would be 362.04 wide and gets 363, a scale of about 1.418.
        const double size = roundScalesEnabled
                                ? std::ceil(std::pow(2.0, level - tile->zoom) * tileWidth()) / tileWidth()
                                : std::pow(2.0, level - tile->zoom);
        double x = (factor * tile->column - column0) * tileWidth() * k;
        double y = (factor * tile->row - row0) * tileHeight() * k;
        if (round) {
            x = std::round(x);
            y = std::round(y);
        }
        tile->setScale(size);
        tile->setPos(x, y);
    }
}

void TileGrid::discardTile(Tile* tile)
{
    // The queue lets go first, since the pool may hand the same object out again under another
    // key.
    m_loadQueue->forget(tile);
    m_tilePool->returnTile(tile);
}

void TileGrid::clearEverything()
{
    const QList<Tile*> inWell = m_well->tiles();
    for (Tile* tile : inWell) {
        m_well->remove(tile);
        tile->hide();
        // Cached tiles are skipped because the cache returns them itself when cleared below; each
        // tile thus goes back once.
        if (!m_tileCache->containsKey(tile->key))
            discardTile(tile);
    }
    m_loadQueue->clear();
    m_recentlySeen.clear();
    m_tileCache->clear();
    m_visibleTiles.clear();
    setDirty(true);
}

// --- Substitutes from other levels ---

Tile* TileGrid::ensureVisible(const QString& key)
{
    // Only loaded tiles count as substitutes; one in the well that is still loading gives null.
    if (!m_tileCache->containsKey(key))
        return nullptr;
    Tile* tile = m_well->tile(key);
    if (!tile) {
        tile = m_tileCache->getTile(key);
        // Placed beneath, so that tiles of the wanted level cover it once they have their
        // pictures.
        m_well->addToBottom(tile);
    }
    tile->showNow();
    if (!m_visibleTiles.contains(tile))
        m_visibleTiles.append(tile);
    return tile;
}

Tile* TileGrid::requestLoad(int column, int row, int zoom)
{
    const QString key = tileKey(column, row, zoom);
    // Callers try ensureVisible first, which succeeds for any cached key.
    if (m_tileCache->containsKey(key))
        throw std::logic_error("requested load for an already cached tile");
    Tile* tile = m_well->tile(key);
    // A tile already in the well is not queued a second time.
    if (!tile) {
        tile = m_tilePool->getTile(column, row, zoom);
        tile->key = key;
        m_loadQueue->queueTileUrls(tile);
        m_well->addToTop(tile);
    }
    return tile;
}

// After zooming in, the parent one level up is tried; otherwise loaded tiles of deeper levels are.
// If that falls short, the search climbs up to maxParentSearch levels. With the default limits of
// zero it finds and requests nothing.
void TileGrid::searchSubstitutes(const Tile* tile)
{
    const int z = m_currentTileZoom;
    const int c = tile->column;
    const int r = tile->row;
    bool foundParent = false;
    int hits = 0;
    const bool deeper = z > m_previousTileZoom;
    auto join = [this](Tile* t) {
        if (!m_visibleTiles.contains(t))
            m_visibleTiles.append(t);
    };
    if (deeper) {
        if (maxParentSearch > 0 && z > minZoom()) {
            const QString key = parentKey(c, r, z, z - 1);
            // Neighbours share a parent, so each is tried once per render.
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
    } else if (maxChildSearch > 0 && z < maxZoom()) {
        const int last = int(std::min(maxZoom(), double(z + maxChildSearch)));
        for (int level = z + 1; level <= last; ++level) {
            const QStringList keys = childKeys(c, r, z, level);
            for (const QString& key : keys)
                if (ensureVisible(key))
                    ++hits;
            // A level that covers the tile completely ends the search: four tiles one level down,
            // sixteen at two.
            if (hits == keys.size())
                break;
        }
    }
    const bool wanted = !foundParent && hits < 4;
    if (!wanted || maxParentSearch <= 1 || z <= minZoom())
        return;
    const int stop = int(std::max(minZoom(), double(z - maxParentSearch)));
    // After zooming in, the level just above was handled earlier, so the climb starts one higher.
    for (int level = deeper ? z - 2 : z - 1; level >= stop; --level) {
        const QString key = parentKey(c, r, z, level);
        // The neighbour that tried this parent has already taken the search on from here.
        if (m_triedParents.contains(key))
            break;
        m_triedParents.insert(key);
        if (ensureVisible(key))
            break;
        // The limit is exclusive: a maxParentLoad of 3 requests parents one and two levels up. The
        // climb goes on after a request, as a higher tile already loaded can fill in meanwhile.
        if (z - level < maxParentLoad) {
            const auto [pc, pr] = parentCoord(c, r, z, level);
            join(requestLoad(pc, pr, level));
        }
    }
}

// --- Loading ---

void TileGrid::processQueue()
{
    m_loadQueue->process();
}

// Drops the record of missing tiles only; no render is started here.
void TileGrid::onNetworkChange(SyncManagerEvent&)
{
    // Another network may reach a server that has them.
    m_loadQueue->forgetMissing();
}
