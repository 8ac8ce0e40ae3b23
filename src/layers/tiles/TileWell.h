#pragma once

#include <QGraphicsItem>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

class Tile;

// The container of a grid's tile shapes, each named by its key, newer ones on
// top unless put under the others. Its invisible backing catches pointer input
// where no tile is drawn. The shapes belong to the pool, never to the well.
class TileWell : public QGraphicsItem {
public:
    explicit TileWell(QGraphicsItem* parent);

    QRectF boundingRect() const override { return m_backing; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    void setBacking(const QRectF& rect);

    void addToTop(Tile* tile);
    void addToBottom(Tile* tile);
    void remove(Tile* tile);
    // Lets every shape go before the well is destroyed.
    void releaseAll();

    Tile* tile(const QString& key) const { return m_tiles.value(key); }
    // In no particular order.
    QList<Tile*> tiles() const { return m_tiles.values(); }
    // Bottom first.
    QList<Tile*> stackedTiles() const;

private:
    void add(Tile* tile, double z);

    QRectF m_backing;
    double m_topZ = 0;
    double m_bottomZ = 0;
    QHash<QString, Tile*> m_tiles;
};
