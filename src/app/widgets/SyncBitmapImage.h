#pragma once

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVariant>

class ImageLoader;

// A list icon that also serves offline: an icon path is shown from the image
// store's memory, else loaded from the path while online (then kept, scaled
// like the markers, for later offline runs), else read from the local image
// store, with a placeholder when nothing was kept. Raw bytes and images are
// shown as they are.
class SyncBitmapImage : public QLabel {
    Q_OBJECT
public:
    static constexpr int UNKNOWN_IMAGE_SIZE = 32;

    explicit SyncBitmapImage(QWidget* parent = nullptr);
    ~SyncBitmapImage() override;

    // The placeholder of an icon that was never kept.
    static const QImage& UNKNOWN_IMAGE();
    // The markers' scale: 1.5 at 320 dpi, 1 otherwise.
    static double markerScaleFactor(int density);
    // The icon drawn smoothly into a transparent image of that size.
    static QImage drawnAt(const QImage& icon, const QSize& size);

    const QVariant& source() const { return m_source; }
    // A path (text), raw bytes, an image, or nothing to clear.
    void setSource(const QVariant& source);

    // The image shown; null when cleared or still loading.
    const QImage& image() const { return m_image; }
    // The key the last raw bytes read from the store were kept under, until decoded.
    const QString& pendingKey() const { return m_pendingKey; }

private:
    void show(const QImage& image);
    void showBytes(const QByteArray& bytes);
    void onNetworkImage(const QString& path, const QImage& image);
    void readStored(const QString& path);

    QVariant m_source;
    QImage m_image;
    QString m_pendingKey;
    // Answers for an earlier source are dropped.
    quint64 m_generation = 0;
    ImageLoader* m_loader = nullptr;
};
