/*
 * Builds the bubble outline as one path and paints it twice, first shifted and translucent as the
 * shadow, then filled and outlined on top.
 */
#include "map/bubbles/InfoBubbleSkinMobile.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

QPainterPath InfoBubbleSkinMobile::shape(double w, double h, double cornerRadius)
{
    const double r = std::max(cornerRadius, MIN_CORNER_RADIUS);
    // The tip's x position. With w 110 and an offset of -30 it is 25, so the arrow's base runs
    // from 14 to 36 and stays clear of a corner of radius 10.
    const double middle = w / 2 + ARROW_OFFSET;
    QPainterPath path;
    path.moveTo(r, 0);
    path.lineTo(w - r, 0);
    path.quadTo(w, 0, w, r);
    path.lineTo(w, h - r);
    path.quadTo(w, h, w - r, h);
    path.lineTo(middle + ARROW_HALF_WIDTH, h);
    path.lineTo(middle, h + ARROW_HEIGHT);
    path.lineTo(middle - ARROW_HALF_WIDTH, h);
    path.lineTo(r, h);
    path.quadTo(0, h, 0, h - r);
    path.lineTo(0, r);
    path.quadTo(0, 0, r, 0);
    path.closeSubpath();
    return path;
}

void InfoBubbleSkinMobile::paint(QPainter* painter, double w, double h, double cornerRadius)
{
    const QPainterPath path = shape(w, h, cornerRadius);
    // Saved and restored so the caller's pen, brush and render hints survive.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 70));
    painter->drawPath(path.translated(SHADOW_OFFSET, SHADOW_OFFSET));
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    fill.setColorAt(1, QColor(0xE4, 0xE4, 0xE4));
    painter->setBrush(fill);
    painter->setPen(QPen(QColor(0x66, 0x66, 0x66), 1));
    painter->drawPath(path);
    painter->restore();
}
