/*
 * Keeps waiting tiles without duplicates, in arrival order until sortTiles() reorders them.
 */
#include "layers/tiles/TileQueue.h"

#include <QSet>

#include <algorithm>

void TileQueue::push(Tile* tile)
{
    if (!m_tiles.contains(tile))
        m_tiles.append(tile);
}

void TileQueue::sortTiles(const std::function<bool(const Tile*, const Tile*)>& less)
{
    std::sort(m_tiles.begin(), m_tiles.end(), less);
}

QList<Tile*> TileQueue::retainAll(const QList<Tile*>& tiles)
{
    const QSet<Tile*> keep(tiles.begin(), tiles.end());
    QList<Tile*> removed;
    // Walking from the end keeps the indices still to visit valid after takeAt(); the dropped
    // tiles therefore come back last first.
    for (qsizetype i = m_tiles.size() - 1; i >= 0; --i) {
        if (!keep.contains(m_tiles[i]))
            removed.append(m_tiles.takeAt(i));
    }
    return removed;
}
