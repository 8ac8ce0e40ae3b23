#include "layers/tiles/Tile.h"

#include <QPainter>

#include <cmath>

Tile::Tile(int column, int row, int zoom)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    init(column, row, zoom);
}

void Tile::init(int newColumn, int newRow, int newZoom)
{
    column = newColumn;
    row = newRow;
    zoom = newZoom;
    if (!m_picture.isNull()) {
        m_picture = QImage();
        update();
    }
    setVisible(false);
}

void Tile::paintError(double, double)
{
    m_picture = QImage();
    update();
}

void Tile::drawBitmapData(const QImage& bitmap)
{
    m_picture = bitmap;
    update();
}

void Tile::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_picture.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Edges antialiased at a fractional place let the background through
    // between neighbours as a light seam; whole-pixel edges meet (the grid
    // rounds sizes up, so neighbours overlap rather than part).
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QTransform device = painter->deviceTransform();
    if (device.type() > QTransform::TxScale) {
        painter->drawImage(QRectF(0, 0, SIZE, SIZE), m_picture);
        return;
    }
    // The engine rounds the two edges of an image at half a pixel apart
    // differently, which leaves a column between neighbours: both edges are
    // rounded here by one rule, so a neighbour's left edge is this one's right.
    const QRectF area = device.mapRect(QRectF(0, 0, SIZE, SIZE));
    const auto edge = [](double v) { return int(std::floor(v + 0.5)); };
    const QRect pixels(QPoint(edge(area.left()), edge(area.top())),
                       QPoint(edge(area.right()) - 1, edge(area.bottom()) - 1));
    painter->save();
    painter->setViewTransformEnabled(false);
    painter->setWorldTransform(QTransform());
    painter->drawImage(pixels, m_picture);
    painter->restore();
}
