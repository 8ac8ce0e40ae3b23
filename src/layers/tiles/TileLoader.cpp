/*
 * Gets one tile picture, from the network or from bytes at hand, and decodes it off the GUI
 * thread. load() and loadBytes() both end in decodeLater(), which works on a pool thread and
 * delivers the result on the application's thread. A null picture stands for undecodable data:
 * load() turns it into the failure callback, loadBytes() passes it on. close() silences a load(),
 * while destroying the loader silences both. loggableUrl() masks the key in addresses meant for
 * the log.
 */
#include "layers/tiles/TileLoader.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/LoaderNetwork.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

TileLoader::TileLoader(const QString& key, QObject* parent) : QObject(parent), m_key(key) {}

TileLoader::~TileLoader()
{
    close();
}

bool TileLoader::load(const QString& url, Decoded loaded, Failed failed)
{
    m_url = url;
    // A refused address returns false before the callbacks are stored, so the caller gets no
    // callback and has to deal with the loader itself.
    const QUrl address(url);
    if (!LoaderNetwork::addressProblem(address, url).isNull())
        return false;
    m_loaded = std::move(loaded);
    m_failed = std::move(failed);
    QNetworkReply* reply = LoaderNetwork::manager()->get(LoaderNetwork::request(address));
    m_reply = reply;
    // The reply is captured so that onFinished() can check it against m_reply and ignore one that
    // is no longer current.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    return true;
}

void TileLoader::loadBytes(const QByteArray& bytes, Decoded decoded)
{
    m_bytes = bytes;
    // This callback travels with the decoding task and not in m_loaded, so close() does not cancel
    // it; it is dropped only when the loader no longer exists.
    decodeLater(std::move(decoded));
}

void TileLoader::close()
{
    m_loaded = nullptr;
    m_failed = nullptr;
    LoaderNetwork::abandon(m_reply, this);
}

void TileLoader::onFinished(QNetworkReply* reply)
{
    if (!LoaderNetwork::takeFinished(m_reply, reply))
        return;
    // Copied because the handler may call close(), which resets m_failed while the function is
    // still running.
    const Failed failed = m_failed;
    if (reply->error() != QNetworkReply::NoError) {
        const int status = LoaderNetwork::httpStatus(reply);
        // Only 404 and 410 say that the tile does not exist; a 500 or a lost connection leaves
        // m_missing unset.
        m_missing = status == 404 || status == 410;
        if (failed)
            failed(this);
        return;
    }
    m_bytes = reply->readAll();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // If 5000 bytes were announced and 3200 arrived, the tile counts as failed and the partial
    // data is cleared. Without an announced length the check is skipped.
    if (announced.isValid() && announced.toLongLong() != m_bytes.size()) {
        DebugLogger::warn(
            [got = m_bytes.size(), total = announced.toLongLong(), url = m_url] {
                return QStringLiteral("Tuile tronquée (%1 octets sur %2): %3").arg(got).arg(total).arg(loggableUrl(url));
            },
            this, "onFinished");
        m_bytes.clear();
        if (failed)
            failed(this);
        return;
    }
    decodeLater([this](TileLoader* loader, const QImage& picture) {
        if (picture.isNull()) {
            if (m_failed)
                m_failed(loader);
        } else if (m_loaded) {
            m_loaded(loader, picture);
        }
    });
}

void TileLoader::decodeLater(Decoded done)
{
    // The pool thread works on its own copy of the bytes and does not touch the loader. The
    // guarded pointer is tested only back on the application's thread.
    QPointer<TileLoader> self(this);
    const QByteArray bytes = m_bytes;
    QObject* gui = QCoreApplication::instance();
    QThreadPool::globalInstance()->start([self, bytes, done = std::move(done), gui] {
        QImage picture = decode(bytes);
        QMetaObject::invokeMethod(gui, [self, picture = std::move(picture), done] {
            if (self)
                done(self.data(), picture);
        });
    });
}

QImage TileLoader::decode(const QByteArray& bytes)
{
    QImage picture;
    if (bytes.isEmpty() || !picture.loadFromData(bytes))
        return QImage();
    // Converted here, still on the pool thread, to the format Qt paints with efficiently, so the
    // GUI thread is spared that work.
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString TileLoader::loggableUrl(const QString& url)
{
    static const QString KEY = QStringLiteral("gppkey");
    static const QString MASK = QStringLiteral("***");
    QString out = url;
    QUrl address(url);
    QUrlQuery query(address);
    // The first pass handles a key that is an ordinary parameter. Each occurrence is replaced by a
    // masked one at the end of the query: "?gppkey=abc&x=1" becomes "?x=1&gppkey=***".
    if (query.hasQueryItem(KEY)) {
        const int count = query.allQueryItemValues(KEY).size();
        query.removeAllQueryItems(KEY);
        for (int i = 0; i < count; ++i)
            query.addQueryItem(KEY, MASK);
        address.setQuery(query);
        out = address.toString();
    }
    // The key also travels percent-encoded (once or more) inside another
    // parameter's value: behind a service address that has a query of its own,
    // or inside an outer address.
    static const QRegularExpression ENCODED(
        QStringLiteral("((?:^|[?&;]|%(?:25)*(?:3F|26|3B))gppkey(?:=|%(?:25)*3D))((?:(?!%(?:25)*26)[^&#])+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = ENCODED.globalMatch(out);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Group 1 is the separator, name and equals sign, which are kept; group 2 is the value,
        // which is replaced. It ends at a plain or encoded ampersand, so
        // "url=s%3Fgppkey%3Dabc%26x%3D1" becomes "url=s%3Fgppkey%3D***%26x%3D1".
        masked += QStringView(out).mid(from, match.capturedEnd(1) - from);
        masked += MASK;
        from = match.capturedEnd(2);
    }
    // A match has at least one character of value, so zero can only mean that nothing matched.
    if (from == 0)
        return out;
    masked += QStringView(out).mid(from);
    return masked;
}
