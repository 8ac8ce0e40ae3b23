#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class Tile;
class TilePool;

// Loaded tiles of one grid by tile key; tiles that leave it go back to the pool.
class TileCache {
public:
    explicit TileCache(TilePool* pool);

    // A key already held is a programming fault.
    void putTile(Tile* tile);
    Tile* getTile(const QString& key) const { return m_tiles.value(key); }
    bool containsKey(const QString& key) const { return m_tiles.contains(key); }
    void retainKeys(const QStringList& keys);
    void clear();
    int size() const { return int(m_tiles.size()); }

private:
    TilePool* m_pool;
    QHash<QString, Tile*> m_tiles;
};
