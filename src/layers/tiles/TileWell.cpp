/*
 * Stacks tile shapes as child items and finds them by key. m_topZ only rises and m_bottomZ only
 * falls, so a shape added later lies beyond the earlier ones on its side.
 */
#include "layers/tiles/TileWell.h"

#include "layers/tiles/Tile.h"
#include "mapcore/view/DisplayNode.h"

#include <QGraphicsScene>

#include <algorithm>

TileWell::TileWell(QGraphicsItem* parent) : QGraphicsItem(parent)
{
    DisplayNode::setName(this, QStringLiteral("well"));
}

void TileWell::setBacking(const QRectF& rect)
{
    if (rect == m_backing)
        return;
    // The scene must hear of the change while boundingRect() still returns the old rectangle.
    prepareGeometryChange();
    m_backing = rect;
}

void TileWell::addToTop(Tile* tile)
{
    add(tile, ++m_topZ);
}

void TileWell::addToBottom(Tile* tile)
{
    add(tile, --m_bottomZ);
}

void TileWell::add(Tile* tile, double z)
{
    tile->setZValue(z);
    tile->setParentItem(this);
    DisplayNode::setName(tile, tile->key);
    m_tiles.insert(tile->key, tile);
}

void TileWell::remove(Tile* tile)
{
    m_tiles.remove(tile->key);
    // Clearing the parent leaves the shape in the scene as a top-level item, so it is taken out
    // separately.
    tile->setParentItem(nullptr);
    if (QGraphicsScene* s = tile->scene())
        s->removeItem(tile);
}

void TileWell::releaseAll()
{
    // A graphics item deletes its children when destroyed, which would free shapes the pool still
    // owns.
    for (Tile* tile : std::as_const(m_tiles))
        tile->setParentItem(nullptr);
    m_tiles.clear();
}

QList<Tile*> TileWell::stackedTiles() const
{
    QList<Tile*> tiles = m_tiles.values();
    std::sort(tiles.begin(), tiles.end(), [](Tile* l, Tile* r) { return l->zValue() < r->zValue(); });
    return tiles;
}
