/*
 * Turns an entry into a scaled pixmap on a label. setData picks one source: stored bytes and
 * file-type icons show at once, while other text goes to the shared cache and shows when the
 * answer comes. The picture is kept at full size, and the pixmap is made from it again at each
 * resize.
 */
#include "plugins/multimedia/MultimediaImageRenderer.h"

#include "plugins/multimedia/MultimediaBrowserAssets.h"
#include "plugins/multimedia/MultimediaImageCache.h"

#include <QCoreApplication>
#include <QMouseEvent>

MultimediaImageRenderer::MultimediaImageRenderer(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    imageCache();
}

MultimediaImageCache* MultimediaImageRenderer::imageCache()
{
    // Lives for the whole run; parented to the application so it goes with it.
    static QPointer<MultimediaImageCache> cache;
    // The pointer goes back to null when the application deletes the cache, so a later call makes
    // a new one instead of returning a dead object.
    if (!cache)
        cache = new MultimediaImageCache(QCoreApplication::instance());
    return cache;
}

void MultimediaImageRenderer::setData(const std::optional<MultimediaCarouselEntry>& entry)
{
    m_entry = entry;
    // Raised before the early returns, so an answer still due for the previous entry is dropped
    // even when the new one is none or shows at once.
    const int generation = ++m_generation;
    m_picture = QImage();
    clear();
    if (!entry)
        return;
    // Stored full-size bytes win over any address.
    QVariant source = entry->imagePath;
    if (!MultimediaCarouselEntry::holdsBytes(source))
        source = entry->field(m_imageField);
    if (MultimediaCarouselEntry::holdsBytes(source)) {
        // Bytes that do not decode give a null image: the label stays empty and pictureShown is
        // still emitted.
        showPicture(QImage::fromData(source.toByteArray()));
        return;
    }
    const QString text = source.toString();
    if (text.isEmpty())
        return;
    if (MultimediaBrowserAssets::isAsset(text)) {
        showPicture(MultimediaBrowserAssets::image(text));
        return;
    }
    imageCache()->load(text, this, [this, generation](const QImage& image) {
        if (generation == m_generation)
            showPicture(image);
    });
}

void MultimediaImageRenderer::showPicture(const QImage& image)
{
    m_picture = image;
    refreshPixmap();
    emit pictureShown();
}

void MultimediaImageRenderer::refreshPixmap()
{
    if (m_picture.isNull()) {
        clear();
        return;
    }
    // A 300x200 picture in a 150x150 label becomes 150x100; a label without area takes the
    // picture's own size. Scaling from m_picture keeps repeated resizes from losing detail.
    const QSize room = size().isEmpty() ? m_picture.size() : size();
    setPixmap(QPixmap::fromImage(m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void MultimediaImageRenderer::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refreshPixmap();
}

void MultimediaImageRenderer::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
