/*
 * Paints a horizontal rule in a stroke's colour and opacity, at a fixed height derived from the
 * stroke's width.
 */
#include "infosheet/layout/StrokeLine.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest pixel, halves upwards: 2.5 gives 3, while 0.2 rounds to 0 and is raised to
// 1.
int thickness(const BaseStroke& stroke)
{
    // A hairline still takes one pixel of room.
    return std::max(1, int(std::lround(stroke.width())));
}

} // namespace

StrokeLine::StrokeLine(const BaseStroke& stroke, QWidget* parent) : QWidget(parent), m_stroke(stroke)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(thickness(m_stroke));
}

QColor StrokeLine::color() const
{
    QColor c = QColor::fromRgb(QRgb(m_stroke.color()));
    // fromRgb ignores any alpha bits in the colour, so transparency comes from the opacity alone.
    c.setAlphaF(std::clamp(m_stroke.opacity(), 0.0, 1.0));
    return c;
}

QSize StrokeLine::sizeHint() const
{
    return QSize(1, thickness(m_stroke));
}

void StrokeLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color());
}
