#pragma once

#include <QGraphicsObject>
#include <QString>

// A bold black label with a one-pixel white outline, legible over any map.
// The outline (eight white copies shifted by one pixel) is drawn once into a
// cached bitmap; the label sits over it.
class TextOutlines : public QGraphicsObject {
    Q_OBJECT
public:
    static inline const QString FONT_FAMILY = QStringLiteral("Verdana");

    explicit TextOutlines(const QString& text, int size = 10, QGraphicsItem* parent = nullptr);

    QString text() const { return m_text; }
    int size() const { return m_size; }
    // The label's field: its measured text plus a 2-pixel gutter on each side.
    QSizeF fieldSize() const { return m_field; }

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    static QFont font(int size);

private:
    QString m_text;
    int m_size;
    QSizeF m_field;
};
