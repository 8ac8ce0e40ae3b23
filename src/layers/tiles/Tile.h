#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QString>

// One square of a tile grid's well: the picture of one tile, drawn at
// 256 x 256 and scaled by the grid to its on-screen size.
class Tile : public QGraphicsItem {
public:
    static constexpr int SIZE = 256;

    Tile(int column = 0, int row = 0, int zoom = 0);

    // A reused tile starts blank and hidden, so it never shows the picture of
    // the tile it was before.
    void init(int column, int row, int zoom);
    void destroy() {}

    void show() { setVisible(true); }
    void showNow() { setVisible(true); }
    void hide() { setVisible(false); }
    bool isShowing() const { return isVisible(); }

    // Blank: what lies beneath shows through.
    void paintError(double width = SIZE, double height = SIZE);
    void drawBitmapData(const QImage& bitmap);
    bool hasPicture() const { return !m_picture.isNull(); }
    const QImage& picture() const { return m_picture; }

    int column = 0;
    int row = 0;
    int zoom = 0;
    // The tile key it is named by in the well.
    QString key;

    QRectF boundingRect() const override { return QRectF(0, 0, SIZE, SIZE); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage m_picture;
};
