/*
 * Shows a search result as a pin drawn in code, and builds its tooltip from the result's name and,
 * if there is one, its value.
 */
#include "map/markers/BasicResultMarker.h"

#include <QPainterPath>

BasicResultMarker::BasicResultMarker(QGraphicsItem* parent)
    : ResultDisplayMarker(SIZE, SIZE, parent)
{
    setPicture(drawnPin(static_cast<int>(SIZE), QColor(0xD32F2F)));
}

void BasicResultMarker::resultSet(const SearchResultModel& result)
{
    QString tip = QStringLiteral("<b>") + result.name() + QStringLiteral("</b>");
    if (!result.value().isEmpty())
        tip += QStringLiteral("<br />") + result.value();
    setToolTip(tip);
}

QImage BasicResultMarker::drawnPin(int side, const QColor& color)
{
    QImage pin(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before drawing.
    pin.fill(Qt::transparent);
    QPainter painter(&pin);
    painter.setRenderHint(QPainter::Antialiasing);
    // A side of 27 gives r = 8.1 and a head centred at 13.5, 9.1, which leaves 1 pixel above it
    // for the outline.
    const double r = side * 0.3;
    const QPointF head(side / 2.0, r + 1);
    QPainterPath path;
    path.moveTo(side / 2.0, side);
    path.lineTo(head.x() - r * 0.8, head.y() + r * 0.6);
    // Starts near where the line ended, and the negative sweep runs clockwise over the top to the
    // right side; closing the path returns to the tip.
    path.arcTo(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 217, -254);
    path.closeSubpath();
    painter.setPen(QPen(color.darker(140), 1));
    painter.setBrush(color);
    painter.drawPath(path);
    painter.setBrush(Qt::white);
    painter.drawEllipse(head, r * 0.4, r * 0.4);
    return pin;
}
