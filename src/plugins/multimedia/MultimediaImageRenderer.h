#pragma once

#include "plugins/multimedia/MultimediaCarouselEntry.h"

#include <QLabel>

#include <optional>

class MultimediaImageCache;

// Shows one entry's picture: stored full-size bytes when the entry has them,
// else the field named by imageField (a URL through the shared cache, or a
// file-type icon). Draws no background of its own.
class MultimediaImageRenderer : public QLabel {
    Q_OBJECT
public:
    explicit MultimediaImageRenderer(QWidget* parent = nullptr);

    const QString& imageField() const { return m_imageField; }
    void setImageField(const QString& field) { m_imageField = field; }
    // Shows the entry; none shows nothing.
    void setData(const std::optional<MultimediaCarouselEntry>& entry);
    const std::optional<MultimediaCarouselEntry>& data() const { return m_entry; }
    // The picture shown; null while loading or without one.
    const QImage& picture() const { return m_picture; }

    // The process-wide cache, made by the first renderer.
    static MultimediaImageCache* imageCache();

signals:
    void clicked();
    void pictureShown();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPicture(const QImage& image);
    void refreshPixmap();

    QString m_imageField = QStringLiteral("imagePath");
    std::optional<MultimediaCarouselEntry> m_entry;
    QImage m_picture;
    // Sources loaded before the current one do not show.
    int m_generation = 0;
};
