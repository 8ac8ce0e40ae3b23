/*
 * Shows a search result as a red pin drawn in the constructor. setModel() accepts a model only if
 * it holds a search result, and builds the tooltip from it. Id and position are read from that
 * model at each call, and are empty or 0 without one.
 */
#include "map/BasicResultMarker.h"

#include "protocol/DebugLogger.h"

#include <QPainterPath>

BasicResultMarker::BasicResultMarker(QGraphicsItem* parent)
    : DisplayMarker(SIZE, SIZE, parent)
{
    setPicture(drawnPin(static_cast<int>(SIZE), QColor(0xD32F2F)));
}

QString BasicResultMarker::uniqueId() const
{
    return m_model.searchResult() ? m_model.markerId() : QString();
}

void BasicResultMarker::setModel(const MarkerModel& model)
{
    const SearchResultModelPtr result = model.searchResult();
    if (!result) {
        m_model = MarkerModel();
        DebugLogger::error(CAST_ERROR, LogOrigin::ofClass<BasicResultMarker>(), QStringLiteral("model"));
        return;
    }
    m_model = model;
    QString tip = QStringLiteral("<b>") + result->name() + QStringLiteral("</b>");
    if (!result->value().isEmpty())
        tip += QStringLiteral("<br />") + result->value();
    setToolTip(tip);
}

double BasicResultMarker::centerX() const
{
    const auto result = m_model.searchResult();
    return result ? result->centerX() : 0;
}

double BasicResultMarker::centerY() const
{
    const auto result = m_model.searchResult();
    return result ? result->centerY() : 0;
}

QImage BasicResultMarker::drawnPin(int side, const QColor& color)
{
    QImage pin(side, side, QImage::Format_ARGB32_Premultiplied);
    pin.fill(Qt::transparent);
    QPainter painter(&pin);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = side * 0.3;
    // The extra pixel above the head leaves room for the outline; side 27 gives radius 8.1 and a
    // head centre at (13.5, 9.1).
    const QPointF head(side / 2.0, r + 1);
    QPainterPath path;
    path.moveTo(side / 2.0, side);
    path.lineTo(head.x() - r * 0.8, head.y() + r * 0.6);
    // Angles run counterclockwise from three o'clock: 217 degrees is the lower left point just
    // reached, and -254 sweeps clockwise over the top to -37, the lower right. Closing the path
    // then returns to the tip.
    path.arcTo(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 217, -254);
    path.closeSubpath();
    painter.setPen(QPen(color.darker(140), 1));
    painter.setBrush(color);
    painter.drawPath(path);
    painter.setBrush(Qt::white);
    painter.drawEllipse(head, r * 0.4, r * 0.4);
    return pin;
}
