/*
 * Serves pictures by address from memory or from one network request shared by everyone who asks
 * meanwhile. Callers queue under the address until the reply ends, then each whose context still
 * lives gets the same picture, or a null one on failure. Failures are not cached, so a later load
 * tries again.
 */
#include "plugins/multimedia/MultimediaImageCache.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/LoaderNetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

MultimediaImageCache::MultimediaImageCache(QObject* parent) : QObject(parent), m_images(MAX_ENTRIES) {}

MultimediaImageCache::~MultimediaImageCache() = default;

// Requests under way are untouched: they still answer their waiters and refill the cache.
void MultimediaImageCache::clear()
{
    m_images.clear();
}

QImage MultimediaImageCache::cachedImage(const QString& url) const
{
    const QImage* image = m_images.object(url);
    return image ? *image : QImage();
}

// On a cache hit or an unusable address the callback runs before load() returns, so callers must
// be ready for it.
void MultimediaImageCache::load(const QString& url, const QObject* context, Callback callback)
{
    if (const QImage* image = m_images.object(url)) {
        callback(*image);
        return;
    }
    // Has to be read before the next line, which creates the entry.
    const bool underWay = m_waiting.contains(url);
    m_waiting[url].append({context, std::move(callback)});
    if (underWay)
        return;
    QNetworkAccessManager* network = LoaderNetwork::manager();
    const QUrl address(url);
    if (!network || !address.isValid() || address.isRelative()) {
        const QList<Waiter> waiters = m_waiting.take(url);
        DebugLogger::warn(LOAD_FAILED_LOG + url, this, "load");
        for (const Waiter& waiter : waiters)
            if (waiter.context)
                waiter.callback(QImage());
        return;
    }
    QNetworkReply* reply = network->get(LoaderNetwork::request(address));
    // The waiters are filed under this exact text, which the reply's own address need not match
    // after a redirect.
    reply->setProperty("cacheKey", url);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void MultimediaImageCache::onFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    const QString url = reply->property("cacheKey").toString();
    const QByteArray bytes = reply->readAll();
    QImage image;
    // A reply cut short can end without an error: judge it by its announced length.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // With 5000 bytes announced and 3200 received the picture counts as failed; without an
    // announced length it is accepted.
    const bool complete = !announced.isValid() || announced.toLongLong() == bytes.size();
    if (reply->error() == QNetworkReply::NoError && complete)
        image.loadFromData(bytes);
    if (image.isNull())
        DebugLogger::warn(LOAD_FAILED_LOG + url + QStringLiteral(" (") + LoaderNetwork::describe(reply) +
                              QLatin1Char(')'),
                          this, "onFinished");
    else
        m_images.insert(url, new QImage(image));
    // Taken out before the calls, so that a callback may load the same address again without
    // disturbing this loop.
    const QList<Waiter> waiters = m_waiting.take(url);
    for (const Waiter& waiter : waiters)
        if (waiter.context)
            waiter.callback(image);
}
