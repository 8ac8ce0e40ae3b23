#pragma once

#include <QGraphicsObject>
#include <QImage>

// Shows a marker set's bitmap in the markers group. It paints the manager's
// own image, so repainting the pins never copies the bitmap.
class MarkerBitmapElement : public QGraphicsObject {
    Q_OBJECT
public:
    explicit MarkerBitmapElement(QGraphicsItem* parent = nullptr);
    ~MarkerBitmapElement() override;

    // Not owned; the manager keeps it alive as long as the element shows it.
    const QImage* image() const { return m_image; }
    void setImage(const QImage* image);
    // The image's pixels changed.
    void imageChanged();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    const QImage* m_image = nullptr;
    QRectF m_bounds;
};
