#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QGraphicsObject>
#include <QImage>
#include <QStringList>

class ImageLoader;
class QGraphicsPixmapItem;

// A picture loaded from the server, optionally combined with a second picture
// whose red channel becomes its transparency. It keeps one displayed bitmap
// for its whole life and swaps its pixels with every new picture, drawn
// smoothed so that a stretched old picture still looks right.
// Raises "ImageLoaded" once a new picture is on display, and the picture
// loader's "ioErrorEvent" and "securityErrorEvent" unchanged.
class NotStaticImage : public QGraphicsObject, public EventDispatcher {
    Q_OBJECT
public:
    static inline const QString IMAGE_LOADED = QStringLiteral("ImageLoaded");

    explicit NotStaticImage(QGraphicsItem* parent = nullptr);
    ~NotStaticImage() override;

    // [picture URL] or [picture URL, mask URL]; a later load supersedes this one.
    void load(const QStringList& urls);
    // Stops the picture's load; a mask already loading goes on.
    void killRequest();
    void show() { setVisible(true); }
    void hide() { setVisible(false); }

    // The pixels on display (null before the first picture).
    QImage displayedImage() const;
    // The combination rule: the mask's red channel as alpha over the mask's
    // own rectangle, the rest of the picture fully transparent.
    static QImage applyMask(const QImage& picture, const QImage& mask);

    EventDispatcher* eventParent() const override;
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    void onImage(const QImage& image);
    void onMask(const QImage& mask);
    void display(const QImage& image);
    void relayError(Event& event);

    QStringList m_imageToLoad;
    QImage m_loadedImage;
    bool m_loadedImageAdded = false;
    QGraphicsPixmapItem* m_bitmap;
    ImageLoader* m_imageLoader;
    ImageLoader* m_imageAlphaLoader;
};
