/*
 * Strokes a rounded frame in nominal coordinates, stretched to the target by the painter's scale;
 * an empty target draws nothing.
 */
#include "app/widgets/CustomButtonSkin.h"

#include <QPainter>
#include <QPainterPath>

void CustomButtonSkin::paint(QPainter& painter, const QRectF& target, const QColor& color)
{
    if (target.isEmpty())
        return;
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.5, 0.5, NOMINAL_SIDE - 1, NOMINAL_SIDE - 1), CORNER, CORNER);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    painter.scale(target.width() / NOMINAL_SIDE, target.height() / NOMINAL_SIDE);
    QPen pen(color, 1.0);
    // A cosmetic pen ignores the scale, so the line stays one pixel wide even when width and
    // height stretch differently.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
    painter.restore();
}
