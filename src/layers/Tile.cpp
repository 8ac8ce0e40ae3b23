#include "layers/Tile.h"

#include <QPainter>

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
    painter->drawImage(QRectF(0, 0, SIZE, SIZE), m_picture);
}
