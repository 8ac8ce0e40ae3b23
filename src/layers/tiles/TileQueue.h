#pragma once

#include <QList>

#include <functional>

class Tile;

// Tiles waiting for their first request, in the order they will be asked for.
class TileQueue {
public:
    void push(Tile* tile);
    void remove(Tile* tile) { m_tiles.removeAll(tile); }
    bool contains(Tile* tile) const { return m_tiles.contains(tile); }
    int length() const { return int(m_tiles.size()); }
    Tile* shift() { return m_tiles.takeFirst(); }
    void sortTiles(const std::function<bool(const Tile*, const Tile*)>& less);
    // Drops every queued tile not in `tiles`; gives back the dropped ones.
    QList<Tile*> retainAll(const QList<Tile*>& tiles);
    void clear() { m_tiles.clear(); }
    const QList<Tile*>& tiles() const { return m_tiles; }

private:
    QList<Tile*> m_tiles;
};
