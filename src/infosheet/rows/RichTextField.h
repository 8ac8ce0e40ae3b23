#pragma once

#include <QHash>
#include <QImage>
#include <QStringList>
#include <QTextBrowser>

class ImageLoader;

// A read-only, word-wrapping text that grows to the height of its content.
// Rich text runs no script; its images load only through the image proxy
// (sources are rewritten to the proxy address, anything else shows nothing);
// a tapped link is handed to the link opener.
class RichTextField : public QTextBrowser {
    Q_OBJECT
public:
    explicit RichTextField(QWidget* parent = nullptr);
    ~RichTextField() override;

    // Rich text: image sources go through the proxy first.
    void setRichText(const QString& html);
    void setPlainValue(const QString& text);

    // What a tapped link opens: a "www" address becomes an http one.
    static QString linkTarget(const QString& href);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QVariant loadResource(int type, const QUrl& name) override;

signals:
    // A link was tapped and handed on.
    void linkOpened(const QUrl& url);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    void onAnchor(const QUrl& url);
    void loadNextImage();

    ImageLoader* m_loader = nullptr;
    QHash<QString, QImage> m_images;
    QStringList m_pending;
};
