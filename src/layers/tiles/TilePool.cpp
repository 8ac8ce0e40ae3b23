/*
 * Lends tile shapes and takes them back for reuse; a shape once made stays in m_owned until the
 * pool dies, while m_free lists those not lent out.
 */
#include "layers/tiles/TilePool.h"

#include "layers/tiles/Tile.h"

#include <QGraphicsScene>

TilePool::TilePool() = default;

TilePool::~TilePool()
{
    // Shapes still in a scene belong to it through their parent: take them out first.
    for (const std::unique_ptr<Tile>& tile : m_owned)
        tile->setParentItem(nullptr);
    for (const std::unique_ptr<Tile>& tile : m_owned)
        if (QGraphicsScene* scene = tile->scene())
            scene->removeItem(tile.get());
}

Tile* TilePool::getTile(int column, int row, int zoom)
{
    // The refill runs before the take, so takeLast() has something to give: at 63 free shapes, 65
    // more are made.
    if (m_free.size() < MIN_POOL_SIZE) {
        while (m_free.size() < MAX_NEW_TILES) {
            m_owned.push_back(std::make_unique<Tile>());
            m_free.append(m_owned.back().get());
        }
    }
    Tile* tile = m_free.takeLast();
    tile->init(column, row, zoom);
    return tile;
}

void TilePool::returnTile(Tile* tile)
{
    tile->destroy();
    m_free.append(tile);
}
