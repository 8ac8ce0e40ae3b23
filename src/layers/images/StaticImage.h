#pragma once

#include <QGraphicsObject>
#include <QString>

class ImageLoader;
class QGraphicsPixmapItem;

// A fixed picture loaded once from its address; shown as its child once it
// has arrived, drawn smoothed when scaled. A picture that cannot be loaded
// shows nothing (the loader logs why).
class StaticImage : public QGraphicsObject {
    Q_OBJECT
public:
    explicit StaticImage(const QString& url, QGraphicsItem* parent = nullptr);
    ~StaticImage() override;

    const QString& url() const { return m_url; }
    bool isLoaded() const { return m_bitmap != nullptr; }
    ImageLoader* imageLoader() const { return m_imageLoader; }

    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QString m_url;
    ImageLoader* m_imageLoader;
    QGraphicsPixmapItem* m_bitmap = nullptr;
};
