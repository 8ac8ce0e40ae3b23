#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkReply;

// The shared picture cache of the multimedia renderers: at most MAX_ENTRIES
// decoded pictures by address, each fetched once while it stays cached.
class MultimediaImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_ENTRIES = 100;
    static inline const QString LOAD_FAILED_LOG = QStringLiteral("Impossible de charger l'image: ");

    using Callback = std::function<void(const QImage& image)>;

    explicit MultimediaImageCache(QObject* parent = nullptr);
    ~MultimediaImageCache() override;

    // The picture of that address: at once when cached, else once fetched
    // (a null image when it cannot be had). `context` guards the callback.
    void load(const QString& url, const QObject* context, Callback callback);
    // The loaded picture, or null when none is cached for that address.
    QImage cachedImage(const QString& url) const;
    bool contains(const QString& url) const { return m_images.contains(url); }
    int size() const { return m_images.size(); }
    void clear();

private:
    struct Waiter {
        QPointer<const QObject> context;
        Callback callback;
    };
    void onFinished(QNetworkReply* reply);

    QCache<QString, QImage> m_images;
    QHash<QString, QList<Waiter>> m_waiting;
};
