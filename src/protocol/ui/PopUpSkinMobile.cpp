/*
 * Paints a rounded box with an optional arrow on its top edge. The arrow offset decides how much
 * room is kept above the box, and the content margin, the box rectangle and the painting all
 * follow from it. One outline path is filled twice, first opaque and then with a translucent
 * gradient and the border line.
 */
#include "protocol/ui/PopUpSkinMobile.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QtMath>

namespace {
QColor withOpacity(QRgb rgb, qreal opacity)
{
    // QColor ignores the alpha bits of a QRgb and starts opaque, so the six-digit constants work
    // as they are and the opacity is set separately.
    QColor color(rgb);
    color.setAlphaF(float(opacity));
    return color;
}
} // namespace

PopUpSkinMobile::PopUpSkinMobile(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    const qreal angle = qDegreesToRadians(SHADOW_ANGLE);
    // A distance of 5 at 45 degrees puts the shadow about 3.5 pixels right and 3.5 down.
    shadow->setOffset(SHADOW_DISTANCE * qCos(angle), SHADOW_DISTANCE * qSin(angle));
    shadow->setBlurRadius(SHADOW_BLUR);
    shadow->setColor(withOpacity(0x000000, SHADOW_OPACITY));
    setGraphicsEffect(shadow);
}

void PopUpSkinMobile::setCornerRadius(int radius)
{
    m_cornerRadius = radius;
    update();
}

void PopUpSkinMobile::setArrowOffset(int offset)
{
    // Stored before the margins are set, since arrowSpace() reads it.
    m_arrowOffset = offset;
    // The content stays in the box, below the arrow.
    setContentsMargins(0, arrowSpace(), 0, 0);
    update();
}

QRect PopUpSkinMobile::boxRect() const
{
    // A widget of 200 by 100 with an arrow has its box at y = 16 with a height of 84; without one
    // the box is the whole widget.
    return QRect(0, arrowSpace(), width(), qMax(0, height() - arrowSpace()));
}

QPainterPath PopUpSkinMobile::outlinePath(qreal w, qreal h, int cornerRadius, int arrowOffset)
{
    // A radius of 0 is drawn as 10.
    const qreal r = effectiveRadius(cornerRadius);
    QPainterPath path;
    path.moveTo(r, 0);
    if (arrowOffset > 0) {
        // The offset counts from the right edge: with w = 200 and an offset of 30 the arrow starts
        // at x = 155, peaks at (170, -16) and ends at 185. The offset is not limited to the box's
        // width here.
        const qreal o = arrowOffset;
        path.lineTo(w - ARROW_HALF_WIDTH - o, 0);
        path.lineTo(w - o, -ARROW_HEIGHT);
        path.lineTo(w + ARROW_HALF_WIDTH - o, 0);
    }
    path.lineTo(w - r, 0);
    // Each corner is a curve whose control point is the square corner itself.
    path.quadTo(w, 0, w, r);
    path.lineTo(w, h - r);
    path.quadTo(w, h, w - r, h);
    path.lineTo(r, h);
    path.quadTo(0, h, 0, h - r);
    path.lineTo(0, r);
    path.quadTo(0, 0, r, 0);
    path.closeSubpath();
    return path;
}

QLinearGradient PopUpSkinMobile::fillGradient(qreal h)
{
    QLinearGradient gradient(0, 0, 0, h);
    gradient.setColorAt(0.0, withOpacity(0x756F71, FILL_OPACITY));
    // The lightest shade fades within about the top fifth of the box, as 50 / 255 is roughly
    // 0.196.
    gradient.setColorAt(50.0 / 255.0, withOpacity(0x2E323D, FILL_OPACITY));
    gradient.setColorAt(1.0, withOpacity(0x101626, FILL_OPACITY));
    return gradient;
}

void PopUpSkinMobile::paintEvent(QPaintEvent*)
{
    const QRect box = boxRect();
    // Below two pixels the outline, one pixel smaller than the box, would have no extent.
    if (box.width() < 2 || box.height() < 2)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the one-pixel outline lies on whole pixels.
    painter.translate(box.left() + 0.5, box.top() + 0.5);
    // The pen reaches half a pixel to either side of the path, so a box 200 wide is traced 199
    // wide and its border covers exactly 0 to 200.
    const qreal w = box.width() - 1;
    const qreal h = box.height() - 1;
    const QPainterPath outline = outlinePath(w, h, m_cornerRadius, m_arrowOffset);
    // The gradient is translucent: on its own, the screen's text under the
    // box would show between the rows.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(BASE_COLOR));
    painter.drawPath(outline);
    painter.setPen(QPen(QColor(0x85, 0x84, 0x8A), 1));
    painter.setBrush(fillGradient(h));
    painter.drawPath(outline);
}
