/*
 * Builds a small tile in two passes: background and lines go onto one image, which is then copied
 * onto a second at the fill's opacity.
 */
#include "mapcore/render/PatternBaseFill.h"

#include "mapcore/render/FillPattern.h"
#include "protocol/log/DebugLogger.h"

#include <QColor>
#include <QPainter>

std::optional<QImage> PatternBaseFill::pattern() const
{
    const bool square = m_patternType == FillPattern::SQUARE;
    const bool diagonal = m_patternType == FillPattern::DIAGONAL;
    if (!square && !diagonal) {
        DebugLogger::warn(QStringLiteral("Pattern inconnu: ")
                              + (m_patternType.isNull() ? QStringLiteral("null") : m_patternType),
                          this, QStringLiteral("get pattern"));
        return std::nullopt;
    }
    // Zero or negative sizes become 1, since an empty QImage cannot be painted on.
    const int size = std::max(1, m_patternSize);
    // The tile is drawn, then shown at the fill's opacity as a whole.
    QImage drawing(size, size, QImage::Format_ARGB32_Premultiplied);
    drawing.fill(Qt::transparent);
    {
        QPainter painter(&drawing);
        QColor background = square ? QColor::fromRgb(color() & 0xFFFFFF) : QColor(Qt::black);
        // The alpha set here is multiplied by the later painter opacity: at 0.5 the background
        // ends at about 0.25, the lines at 0.5.
        background.setAlphaF(float(std::clamp(opacity(), 0.0, 1.0)));
        painter.fillRect(QRectF(0, 0, size, size), background);
        painter.setPen(QPen(Qt::black, 0));
        painter.drawLine(QPointF(0, 0), QPointF(size, size));
        if (diagonal)
            painter.drawLine(QPointF(size, 0), QPointF(0, size));
    }
    QImage tile(size, size, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setOpacity(std::clamp(opacity(), 0.0, 1.0));
    painter.drawImage(0, 0, drawing);
    // The painter must release the tile before the return, as locals are destroyed only after the
    // result is built.
    painter.end();
    return tile;
}
