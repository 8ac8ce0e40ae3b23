/*
 * Fetches an image over the shared network manager and hands the decoded QImage to the stored
 * callback, or logs and dispatches a LoaderEvent on failure. load drops the previous request,
 * checks the address, then starts a GET whose signals lead to onFinished. m_loader holds the
 * current reply, and the handlers compare against it so that a replaced reply stays silent.
 */
#include "protocol/net/ImageLoader.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/net/LoaderNetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QUrl>

namespace {
const QString LOAD_ERROR = QStringLiteral("Erreur lors du chargement de l'image: ");

// The RFC 3986 form of a whole address: reserved characters stay as they are.
QByteArray encodedAddress(const QUrl& url)
{
    return url.toEncoded(QUrl::FullyEncoded);
}
} // namespace

ImageLoader::ImageLoader(QObject* parent) : ManagerBase(parent) {}

ImageLoader::~ImageLoader()
{
    killRequest();
}

void ImageLoader::killRequest()
{
    callback = nullptr;
    LoaderNetwork::abandon(m_loader, this);
}

void ImageLoader::load(const QString& url, Callback newCallback)
{
    // Comes first because killRequest also clears the callback: after the assignment below, it
    // would drop the new one.
    killRequest();
    m_latestUrl = url;
    callback = std::move(newCallback);

    const QUrl address(url);
    if (const QString text = LoaderNetwork::addressProblem(address, url); !text.isNull()) {
        fail(QStringLiteral("load"), LOAD_ERROR + text, LoaderEvent::IO_ERROR_EVENT, text);
        return;
    }
    // Cleared per request: a TLS error sets it, and onFinished then stays quiet about the same
    // failure.
    m_securityReported = false;
    QNetworkReply* reply = LoaderNetwork::manager()->get(LoaderNetwork::request(address));
    m_loader = reply;
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError>& errors) {
        if (reply != m_loader)
            return;
        const QString text = LoaderNetwork::sslErrorText(errors);
        m_securityReported = true;
        fail(QStringLiteral("securityErrorHandler"),
             QStringLiteral("Secutiry Error (crossdomain.xml) lors du chargement de l'image: ") + text,
             LoaderEvent::SECURITY_ERROR_EVENT, text);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void ImageLoader::onFinished(QNetworkReply* reply)
{
    // Past this call m_loader is null, yet reply stays readable until control returns to the event
    // loop, as its deletion is deferred.
    if (!LoaderNetwork::takeFinished(m_loader, reply))
        return;

    switch (const auto [kind, text] = LoaderNetwork::classifyFailure(reply, m_securityReported); kind) {
    case LoaderNetwork::Failure::None:
        break;
    case LoaderNetwork::Failure::AlreadyReported:
        return;
    case LoaderNetwork::Failure::Forbidden:
        // A refusal is a security error only; no IO error follows it here.
        fail(QStringLiteral("onHTTPStatus"), QStringLiteral("HTTPStatusEvent lors du chargement de l'image: ") + text,
             LoaderEvent::SECURITY_ERROR_EVENT, text);
        return;
    case LoaderNetwork::Failure::Failed:
        fail(QStringLiteral("ioErrorHandler"), LOAD_ERROR + text, LoaderEvent::IO_ERROR_EVENT, text);
        return;
    }
    // The callback is public and may have been emptied since load; calling an empty std::function
    // would throw.
    if (encodedAddress(reply->request().url()) != encodedAddress(QUrl(m_latestUrl)) || !callback)
        return;
    QImage image;
    if (!image.loadFromData(reply->readAll())) {
        const QString text = QStringLiteral("image illisible ") + m_latestUrl;
        fail(QStringLiteral("imageLoaded"), LOAD_ERROR + text, LoaderEvent::IO_ERROR_EVENT, text);
        return;
    }
    // Called through a copy, since the callback may itself call load or killRequest and so
    // overwrite the member while it runs.
    const Callback deliver = callback;
    deliver(image);
}

void ImageLoader::fail(const QString& method, const QString& logText, const QString& type, const QString& message)
{
    LoaderEvent::fail(*this, this, method, logText, type, message);
}
