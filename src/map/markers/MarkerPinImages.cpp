/*
 * Draws the default pin and the cluster badge with QPainter into transparent images; each call
 * builds a new image from the size constants.
 */
#include "map/markers/MarkerPinImages.h"

#include <QPainter>
#include <QPainterPath>

QImage MarkerPinImages::pin(const QColor& color)
{
    QImage image(PIN_SIZE, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = PIN_SIZE.width();
    const double h = PIN_SIZE.height();
    const double r = w / 2 - 1;
    // A round head over a point whose tip is the middle of the bottom edge.
    QPainterPath path;
    // At 24 x 36 pixels r is 11: from the tip (12, 36) a line goes to (4.3, 18.7), the arc then
    // runs clockwise from 215 degrees over the top, and closing the path returns to the tip.
    path.moveTo(w / 2, h);
    path.lineTo(w / 2 - r * 0.7, r * 1.7);
    path.arcTo(QRectF(1, 1, 2 * r, 2 * r), 215, -250);
    path.closeSubpath();
    painter.setPen(QPen(color.darker(140), 1));
    painter.setBrush(color);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(w / 2, r + 1), r / 2.5, r / 2.5);
    return image;
}

QImage MarkerPinImages::plusBadge()
{
    QImage image(BADGE_SIZE, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel, so that the 1 pixel outline stays inside the image. The centre is (8,
    // 8) and the plus runs from 4 to 12 each way.
    const QRectF disc(0.5, 0.5, BADGE_SIZE.width() - 1.0, BADGE_SIZE.height() - 1.0);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(0xC8, 0x2F, 0x2F));
    painter.drawEllipse(disc);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
    const QPointF c = disc.center();
    const double arm = BADGE_SIZE.width() / 4.0;
    painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
    return image;
}
