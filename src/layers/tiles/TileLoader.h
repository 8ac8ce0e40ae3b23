#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkReply;

// Fetches one tile image, or decodes bytes already held, for a tile grid.
// The bytes are decoded on a worker thread; the outcome is handed over on the
// GUI thread on a later turn of the event loop. A reply shorter than the
// length it announced counts as failed: such bytes are neither shown nor kept.
class TileLoader : public QObject {
    Q_OBJECT
public:
    // The decoded picture; a null picture when the bytes hold no image.
    using Decoded = std::function<void(TileLoader* loader, const QImage& picture)>;
    using Failed = std::function<void(TileLoader* loader)>;

    explicit TileLoader(const QString& key, QObject* parent = nullptr);
    ~TileLoader() override;

    // The tile key the loader works for.
    const QString& key() const { return m_key; }
    const QString& url() const { return m_url; }
    // The image file as downloaded.
    const QByteArray& bytes() const { return m_bytes; }
    // The failed load was a clear "not there" from the server (HTTP 404 or
    // 410), unlike a timeout, a refused connection or a server error.
    bool missing() const { return m_missing; }

    // False when the request cannot even be started (a malformed address).
    bool load(const QString& url, Decoded loaded, Failed failed);
    void loadBytes(const QByteArray& bytes, Decoded decoded);
    // Stops listening and aborts the request under way.
    void close();

    // The decoding the loaders do on their worker, in the display format.
    static QImage decode(const QByteArray& bytes);
    // The address as it may be logged: the access key of a tile request masked.
    static QString loggableUrl(const QString& url);

private:
    void onFinished(QNetworkReply* reply);
    void decodeLater(Decoded done);

    QString m_key;
    QString m_url;
    QByteArray m_bytes;
    QPointer<QNetworkReply> m_reply;
    Decoded m_loaded;
    Failed m_failed;
    bool m_missing = false;
};
