/*
 * Holds tiles by key without owning them; those it drops go back to the pool.
 */
#include "layers/tiles/TileCache.h"

#include "layers/tiles/Tile.h"
#include "layers/tiles/TilePool.h"

#include <QSet>

#include <stdexcept>

TileCache::TileCache(TilePool* pool) : m_pool(pool) {}

void TileCache::putTile(Tile* tile)
{
    // Overwriting the entry would lose the earlier tile without returning it to the pool.
    if (m_tiles.contains(tile->key))
        throw std::logic_error("caching a tile that's already cached");
    m_tiles.insert(tile->key, tile);
}

void TileCache::retainKeys(const QStringList& keys)
{
    const QSet<QString> keep(keys.begin(), keys.end());
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        m_pool->returnTile(it.value());
        // Erasing yields the next entry, so the loop must not advance again.
        it = m_tiles.erase(it);
    }
}

void TileCache::clear()
{
    for (Tile* tile : std::as_const(m_tiles))
        m_pool->returnTile(tile);
    m_tiles.clear();
}
