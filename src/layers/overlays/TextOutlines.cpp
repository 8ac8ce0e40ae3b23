#include "layers/overlays/TextOutlines.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr double kFieldOrigin = 5;
constexpr double kGutter = 2;

// The text drawn in one colour at each of the given one-pixel offsets.
class TextCopies : public QGraphicsItem {
public:
    TextCopies(const QString& text, const QFont& font, QColor color, QList<QPoint> offsets, QSizeF field,
               QGraphicsItem* parent)
        : QGraphicsItem(parent), m_text(text), m_font(font), m_color(color), m_offsets(std::move(offsets)),
          m_field(field)
    {
        setAcceptedMouseButtons(Qt::NoButton);
    }

    QRectF boundingRect() const override { return QRectF(QPointF(-1, -1), m_field + QSizeF(2, 2)); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        painter->setFont(m_font);
        painter->setPen(m_color);
        const double baseline = kGutter + QFontMetricsF(m_font).ascent();
        for (const QPoint& d : m_offsets)
            painter->drawText(QPointF(kGutter + d.x(), baseline + d.y()), m_text);
    }

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    QList<QPoint> m_offsets;
    QSizeF m_field;
};
}

TextOutlines::TextOutlines(const QString& text, int size, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_text(text), m_size(size)
{
    setAcceptedMouseButtons(Qt::NoButton);
    const QFont f = font(size);
    const QFontMetricsF metrics(f);
    m_field = QSizeF(metrics.horizontalAdvance(text) + 2 * kGutter, metrics.height() + 2 * kGutter);

    QList<QPoint> around;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0)
                around.append(QPoint(dx, dy));
    auto* outline = new TextCopies(text, f, Qt::white, around, m_field, this);
    outline->setPos(kFieldOrigin, kFieldOrigin);
    outline->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    auto* label = new TextCopies(text, f, Qt::black, {QPoint(0, 0)}, m_field, this);
    label->setPos(kFieldOrigin, kFieldOrigin);
}

QRectF TextOutlines::boundingRect() const
{
    return QRectF(QPointF(kFieldOrigin - 1, kFieldOrigin - 1), m_field + QSizeF(2, 2));
}

QFont TextOutlines::font(int size)
{
    QFont f(FONT_FAMILY);
    f.setPixelSize(std::max(1, size));
    f.setBold(true);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}
