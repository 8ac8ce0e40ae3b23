#include "layers/images/NotStaticImage.h"

#include "mapcore/view/DisplayNode.h"
#include "protocol/net/ImageLoader.h"
#include "protocol/net/LoaderEvent.h"

#include <QGraphicsPixmapItem>
#include <QPixmap>

#include <algorithm>

NotStaticImage::NotStaticImage(QGraphicsItem* parent)
    : QGraphicsObject(parent),
      m_bitmap(new QGraphicsPixmapItem(this)),
      m_imageLoader(new ImageLoader(this)),
      m_imageAlphaLoader(new ImageLoader(this))
{
    m_bitmap->setTransformationMode(Qt::SmoothTransformation);
    m_bitmap->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    m_bitmap->setVisible(false);
    m_imageLoader->addEventListener(LoaderEvent::IO_ERROR_EVENT, this, &NotStaticImage::relayError);
    m_imageLoader->addEventListener(LoaderEvent::SECURITY_ERROR_EVENT, this, &NotStaticImage::relayError);
}

NotStaticImage::~NotStaticImage()
{
    m_imageLoader->removeEventListenersOf(this);
}

void NotStaticImage::load(const QStringList& urls)
{
    if (urls.isEmpty())
        return;
    m_imageToLoad = urls;
    m_imageLoader->load(urls.first(), [this](const QImage& image) { onImage(image); });
}

void NotStaticImage::killRequest()
{
    m_imageLoader->killRequest();
}

QImage NotStaticImage::displayedImage() const
{
    return m_loadedImageAdded ? m_bitmap->pixmap().toImage() : QImage();
}

void NotStaticImage::onImage(const QImage& image)
{
    if (image.isNull())
        return;
    m_loadedImage = image;
    const QStringList urls = m_imageToLoad;
    m_imageToLoad.clear();
    if (urls.size() > 1) {
        m_imageAlphaLoader->load(urls.at(1), [this](const QImage& mask) { onMask(mask); });
        return;
    }
    display(m_loadedImage);
    Event loaded(IMAGE_LOADED);
    dispatchEvent(loaded);
}

void NotStaticImage::onMask(const QImage& mask)
{
    if (mask.isNull())
        return;
    if (!m_loadedImage.isNull()) {
        display(applyMask(m_loadedImage, mask));
        m_loadedImage = QImage();
    }
    Event loaded(IMAGE_LOADED);
    dispatchEvent(loaded);
}

QImage NotStaticImage::applyMask(const QImage& picture, const QImage& mask)
{
    QImage out(picture.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const QImage rgb = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage alpha = mask.convertToFormat(QImage::Format_ARGB32);
    const int w = std::min(rgb.width(), alpha.width());
    const int h = std::min(rgb.height(), alpha.height());
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            dst[x] = qRgba(qRed(src[x]), qGreen(src[x]), qBlue(src[x]), qRed(m[x]));
    }
    return out;
}

void NotStaticImage::display(const QImage& image)
{
    m_bitmap->setPixmap(QPixmap::fromImage(image));
    m_bitmap->setVisible(true);
    m_loadedImageAdded = true;
}

void NotStaticImage::relayError(Event& event)
{
    std::unique_ptr<Event> copy = event.clone();
    dispatchEvent(*copy);
}

EventDispatcher* NotStaticImage::eventParent() const
{
    return DisplayNode::eventParentOf(this);
}
