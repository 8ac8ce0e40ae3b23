#pragma once

#include <QList>

#include <memory>
#include <vector>

class Tile;

// Free tile shapes, the most recently returned on top; shapes are made in
// batches and never destroyed while the pool lives.
class TilePool {
public:
    static constexpr int MIN_POOL_SIZE = 64;
    static constexpr int MAX_NEW_TILES = 128;

    TilePool();
    ~TilePool();

    Tile* getTile(int column, int row, int zoom);
    void returnTile(Tile* tile);
    int freeCount() const { return int(m_free.size()); }

private:
    std::vector<std::unique_ptr<Tile>> m_owned;
    QList<Tile*> m_free;
};
