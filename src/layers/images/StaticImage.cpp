#include "layers/images/StaticImage.h"

#include "protocol/net/ImageLoader.h"

#include <QGraphicsPixmapItem>
#include <QPixmap>

StaticImage::StaticImage(const QString& url, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_url(url), m_imageLoader(new ImageLoader(this))
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    m_imageLoader->load(url, [this](const QImage& image) {
        if (image.isNull())
            return;
        if (!m_bitmap) {
            m_bitmap = new QGraphicsPixmapItem(this);
            m_bitmap->setTransformationMode(Qt::SmoothTransformation);
            m_bitmap->setAcceptedMouseButtons(Qt::NoButton);
        }
        m_bitmap->setPixmap(QPixmap::fromImage(image));
    });
}

StaticImage::~StaticImage() = default;
