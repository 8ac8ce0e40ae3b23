/*
 * Turns a source of several kinds into the picture of a label. setSource() shows images and bytes
 * directly, and looks up a path first in the memory cache, then through the network loader or the
 * local store, depending on ImageSyncManager::useMe(). Answers may come after the source has
 * changed, so each request remembers the generation it was made in and is ignored once that
 * differs. Every outcome that changes the picture ends in show(), which keeps m_image and the
 * pixmap in step.
 */
#include "app/widgets/SyncBitmapImage.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/ImageLoader.h"
#include "protocol/ui/ScreenDensity.h"
#include "storage/stores/ImageSyncManager.h"

#include <QPainter>
#include <QPixmap>

SyncBitmapImage::SyncBitmapImage(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

SyncBitmapImage::~SyncBitmapImage() = default;

const QImage& SyncBitmapImage::UNKNOWN_IMAGE()
{
    // Drawn once, on the first call, then shared by all icons; drawing its text needs a running
    // QGuiApplication.
    static const QImage placeholder = [] {
        // A grey frame with a question mark, drawn rather than shipped.
        QImage image(UNKNOWN_IMAGE_SIZE, UNKNOWN_IMAGE_SIZE, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x8A9090), 2));
        painter.drawRoundedRect(QRectF(2, 2, UNKNOWN_IMAGE_SIZE - 4, UNKNOWN_IMAGE_SIZE - 4), 4, 4);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(UNKNOWN_IMAGE_SIZE / 2);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("?"));
        return image;
    }();
    return placeholder;
}

double SyncBitmapImage::markerScaleFactor(int density)
{
    return density == ScreenDensity::DPI_320 ? 1.5 : 1.0;
}

QImage SyncBitmapImage::drawnAt(const QImage& icon, const QSize& size)
{
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before an icon with transparent
    // parts is drawn over it.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), icon);
    return drawn;
}

void SyncBitmapImage::setSource(const QVariant& source)
{
    m_source = source;
    // Raised before anything else can return, so even clearing the source makes earlier answers
    // stale. The pending key goes too, or bytes given directly would be cached under the previous
    // path's key.
    ++m_generation;
    m_pendingKey.clear();
    if (m_loader)
        m_loader->killRequest();
    if (!source.isValid() || source.isNull()) {
        show(QImage());
        return;
    }
    if (source.typeId() == QMetaType::QImage) {
        show(source.value<QImage>());
        return;
    }
    if (source.typeId() == QMetaType::QByteArray) {
        showBytes(source.toByteArray());
        return;
    }
    const QString path = source.toString();
    if (path.isEmpty()) {
        show(QImage());
        return;
    }
    const QImage kept = ImageSyncManager::getFileLocalCache(path);
    if (!kept.isNull()) {
        show(kept);
        return;
    }
    // Clears the previous icon, which would otherwise stay visible under the new source while the
    // answer is awaited.
    show(QImage());
    if (!ImageSyncManager::useMe()) {
        if (!m_loader)
            m_loader = new ImageLoader(this);
        const quint64 generation = m_generation;
        m_loader->load(path, [this, path, generation](const QImage& image) {
            if (generation == m_generation)
                onNetworkImage(path, image);
        });
        return;
    }
    readStored(path);
}

void SyncBitmapImage::readStored(const QString& path)
{
    // The store may answer after the widget is gone; the guarded pointer turns null then, and must
    // be tested before m_generation is read through it.
    QPointer<SyncBitmapImage> self(this);
    const quint64 generation = m_generation;
    ImageSyncManager::getFile(path, [self, generation](const QString& key, const QByteArray& bytes,
                                                       const QImage& image) {
        if (!self || generation != self->m_generation)
            return;
        // A null key means the store has nothing for this path.
        if (key.isNull()) {
            self->show(UNKNOWN_IMAGE());
            return;
        }
        if (!image.isNull()) {
            ImageSyncManager::putFileLocal(key, image);
            self->show(image);
            return;
        }
        // Set before showBytes(), which uses the key to cache the decoded image and to name the
        // icon in its warning.
        self->m_pendingKey = key;
        self->showBytes(bytes);
    });
}

void SyncBitmapImage::showBytes(const QByteArray& bytes)
{
    const QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull()) {
        DebugLogger::warn(QStringLiteral("Icône illisible") + (m_pendingKey.isEmpty() ? QString() : " : " + m_pendingKey),
                          this, QStringLiteral("setSource"));
        m_pendingKey.clear();
        show(UNKNOWN_IMAGE());
        return;
    }
    // Bytes read from the store are kept decoded, so the next row shows them at once.
    if (!m_pendingKey.isEmpty()) {
        ImageSyncManager::putFileLocal(m_pendingKey, decoded);
        m_pendingKey.clear();
    }
    show(decoded);
}

void SyncBitmapImage::onNetworkImage(const QString& path, const QImage& image)
{
    // A failed load leaves the icon cleared and stores nothing.
    if (image.isNull())
        return;
    const double factor = markerScaleFactor(ScreenDensity::current());
    // At 320 dpi a 32 x 21 icon becomes 48 x 32, as 31.5 rounds up. The scaled image is the one
    // stored, so a later read from the store needs no scaling.
    const QImage scaled = drawnAt(image, QSize(qRound(image.width() * factor), qRound(image.height() * factor)));
    ImageSyncManager::putFile(path, scaled);
    show(scaled);
}

void SyncBitmapImage::show(const QImage& image)
{
    m_image = image;
    setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}
