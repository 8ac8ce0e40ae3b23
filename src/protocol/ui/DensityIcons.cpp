/*
 * Draws the icons as strokes on transparent pixmaps. The path functions give points as fractions
 * of the side, so one shape serves each size; drawn() strokes it, and threeSizes() gathers the
 * results in a QIcon, which picks a fitting pixmap when painted.
 */
#include "protocol/ui/DensityIcons.h"

#include "protocol/ui/ScreenDensity.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace {

QPixmap drawn(int size, const QColor& color, void (*draw)(QPainterPath&, qreal))
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tenth of the side, at least 2 pixels: 2.4 at size 24 and 4.8 at 48.
    QPen pen(color, qMax(2.0, size / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath path;
    draw(path, size);
    painter.drawPath(path);
    return pixmap;
}

void chevronPath(QPainterPath& path, qreal s)
{
    path.moveTo(s * 0.38, s * 0.22);
    path.lineTo(s * 0.66, s * 0.5);
    path.lineTo(s * 0.38, s * 0.78);
}

void crossPath(QPainterPath& path, qreal s)
{
    path.moveTo(s * 0.25, s * 0.25);
    path.lineTo(s * 0.75, s * 0.75);
    // Starts a second stroke, so that no line joins the two diagonals.
    path.moveTo(s * 0.75, s * 0.25);
    path.lineTo(s * 0.25, s * 0.75);
}

QIcon threeSizes(QPixmap (*make)(int, const QColor&), const QColor& color)
{
    QIcon icon;
    for (int size : {DensityIcons::ICON_24, DensityIcons::ICON_32, DensityIcons::ICON_48})
        icon.addPixmap(make(size, color));
    return icon;
}

} // namespace

int DensityIcons::sizeForDensity(int dotsPerInch)
{
    // Matches exact values, not ranges: 300 gives the 24 pixel icon.
    switch (dotsPerInch) {
    case ScreenDensity::DPI_320:
        return ICON_48;
    case ScreenDensity::DPI_240:
        return ICON_32;
    default:
        return ICON_24;
    }
}

QPixmap DensityIcons::chevron(int size, const QColor& color)
{
    return drawn(size, color, &chevronPath);
}

QPixmap DensityIcons::cross(int size, const QColor& color)
{
    return drawn(size, color, &crossPath);
}

QIcon DensityIcons::chevronIcon(const QColor& color)
{
    return threeSizes(&DensityIcons::chevron, color);
}

QIcon DensityIcons::crossIcon(const QColor& color)
{
    return threeSizes(&DensityIcons::cross, color);
}
