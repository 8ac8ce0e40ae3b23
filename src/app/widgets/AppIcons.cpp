/*
 * Paints the icons with QPainter strokes at run time, so no image files are read. Each drawing
 * function hands a lambda to stroked, which prepares a transparent square pixmap and a round-ended
 * pen, then runs the lambda once with the side as a real number. The lambdas give points as
 * fractions of that side, so a shape keeps its proportions at any size. Nothing is cached here:
 * each call paints a new pixmap.
 */
#include "app/widgets/AppIcons.h"

#include "protocol/ui/DensityIcons.h"
#include "protocol/ui/ScreenDensity.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// The pen width follows the side but never drops below 2: a side of 24 gives 2, a side of 48 gives
// 4.
QPixmap stroked(int size, const QColor& color, const std::function<void(QPainter&, qreal)>& draw)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, qMax(2.0, size / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(painter, size);
    return pixmap;
}

} // namespace

QPixmap AppIcons::undoArrow(int size, const QColor& color)
{
    return stroked(size, color, [](QPainter& p, qreal s) {
        QPainterPath path;
        path.moveTo(s * 0.2, s * 0.45);
        path.cubicTo(s * 0.35, s * 0.2, s * 0.8, s * 0.25, s * 0.8, s * 0.6);
        path.lineTo(s * 0.8, s * 0.8);
        p.drawPath(path);
        // The corner of the head is the point where the curve starts (0.2, 0.45), so the two
        // strokes meet as one arrow.
        QPainterPath head;
        head.moveTo(s * 0.2, s * 0.2);
        head.lineTo(s * 0.2, s * 0.45);
        head.lineTo(s * 0.45, s * 0.45);
        p.drawPath(head);
    });
}

QPixmap AppIcons::compass(int size, const QColor& color)
{
    return stroked(size, color, [color](QPainter& p, qreal s) {
        p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
        QPainterPath needle;
        needle.moveTo(s * 0.5, s * 0.22);
        needle.lineTo(s * 0.6, s * 0.5);
        needle.lineTo(s * 0.5, s * 0.78);
        needle.lineTo(s * 0.4, s * 0.5);
        needle.closeSubpath();
        // The brush is set only after the ring is drawn, so the ring stays hollow and the needle
        // is filled. The lambda captures the colour for this brush; stroked sets only the pen.
        p.setBrush(color);
        p.drawPath(needle);
    });
}

QPixmap AppIcons::pencil(int size, const QColor& color)
{
    return stroked(size, color, [](QPainter& p, qreal s) {
        QPainterPath body;
        body.moveTo(s * 0.2, s * 0.8);
        body.lineTo(s * 0.25, s * 0.6);
        body.lineTo(s * 0.65, s * 0.2);
        body.lineTo(s * 0.8, s * 0.35);
        body.lineTo(s * 0.4, s * 0.75);
        body.closeSubpath();
        p.drawPath(body);
        // Joins the second and last corners of the body, marking off the tip.
        p.drawLine(QPointF(s * 0.25, s * 0.6), QPointF(s * 0.4, s * 0.75));
    });
}

QPixmap AppIcons::trash(int size, const QColor& color)
{
    return stroked(size, color, [](QPainter& p, qreal s) {
        p.drawLine(QPointF(s * 0.2, s * 0.28), QPointF(s * 0.8, s * 0.28));
        p.drawLine(QPointF(s * 0.4, s * 0.18), QPointF(s * 0.6, s * 0.18));
        QPainterPath can;
        can.moveTo(s * 0.28, s * 0.28);
        can.lineTo(s * 0.33, s * 0.82);
        can.lineTo(s * 0.67, s * 0.82);
        can.lineTo(s * 0.72, s * 0.28);
        // The path stays open at the top because the lid line at 0.28 already closes it.
        p.drawPath(can);
    });
}

QPixmap AppIcons::previousArrow(int size, const QColor& color)
{
    return stroked(size, color, [](QPainter& p, qreal s) {
        p.drawPolyline(QPolygonF({QPointF(s * 0.62, s * 0.2), QPointF(s * 0.32, s * 0.5), QPointF(s * 0.62, s * 0.8)}));
    });
}

QPixmap AppIcons::nextArrow(int size, const QColor& color)
{
    return stroked(size, color, [](QPainter& p, qreal s) {
        // Mirror image of previousArrow: each x is 1 minus the other's, so 0.62 becomes 0.38 and
        // 0.32 becomes 0.68.
        p.drawPolyline(QPolygonF({QPointF(s * 0.38, s * 0.2), QPointF(s * 0.68, s * 0.5), QPointF(s * 0.38, s * 0.8)}));
    });
}

QPixmap AppIcons::globe(int size, const QColor& color)
{
    return stroked(size, color, [](QPainter& p, qreal s) {
        const QRectF outline(s * 0.15, s * 0.15, s * 0.7, s * 0.7);
        p.drawEllipse(outline);
        p.drawEllipse(QRectF(s * 0.35, s * 0.15, s * 0.3, s * 0.7));
        p.drawLine(QPointF(s * 0.15, s * 0.5), QPointF(s * 0.85, s * 0.5));
    });
}

int AppIcons::currentSize()
{
    return DensityIcons::sizeForDensity(ScreenDensity::current());
}
