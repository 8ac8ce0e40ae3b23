/*
 * Creates one shared QNetworkAccessManager on demand, builds requests with a common transfer
 * timeout, and turns reply failures into text. Callers hold their current reply in a QPointer,
 * which abandon and takeFinished clear. The timeout is read when a request is built, so a change
 * leaves earlier requests alone.
 */
#include "protocol/LoaderNetwork.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>
#include <QUrl>

namespace {
int g_timeout = LoaderNetwork::TRANSFER_TIMEOUT_MS;
}

namespace {
QPointer<QNetworkAccessManager>& sharedManager()
{
    static QPointer<QNetworkAccessManager> shared;
    return shared;
}

// Run first thing in the application's destructor: a manager deleted later,
// among the application's children, has its transfer thread post into an
// application already taken apart.
void deleteSharedManager()
{
    delete sharedManager().data();
}
}

QNetworkAccessManager* LoaderNetwork::manager()
{
    QPointer<QNetworkAccessManager>& shared = sharedManager();
    if (!shared) {
        shared = new QNetworkAccessManager(QCoreApplication::instance());
        qAddPostRoutine(deleteSharedManager);
    }
    return shared;
}

QNetworkRequest LoaderNetwork::request(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(g_timeout);
    return request;
}

int LoaderNetwork::transferTimeout()
{
    return g_timeout;
}

// Zero or a negative value restores the default.
void LoaderNetwork::setTransferTimeout(int ms)
{
    g_timeout = ms > 0 ? ms : TRANSFER_TIMEOUT_MS;
}

// Gives 0 for a null reply and for one that never received an HTTP status.
int LoaderNetwork::httpStatus(QNetworkReply* reply)
{
    return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

QString LoaderNetwork::describe(QNetworkReply* reply)
{
    if (!reply)
        return QString("");
    const int status = httpStatus(reply);
    // An HTTP error reads like "404 Not Found"; below 400, or with no status at all, Qt's own
    // error text is used.
    if (status >= 400) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return reason.isEmpty() ? QString::number(status) : QString::number(status) + QLatin1Char(' ') + reason;
    }
    return reply->errorString();
}

// An empty result means the address is usable. "page.html" is valid but relative, so it is
// reported as incomplete.
QString LoaderNetwork::addressProblem(const QUrl& address, const QString& url)
{
    if (address.isValid() && !address.isRelative())
        return QString();
    return address.isValid() ? QStringLiteral("adresse incomplète ") + url : address.errorString();
}

QString LoaderNetwork::sslErrorText(const QList<QSslError>& errors)
{
    return errors.isEmpty() ? QStringLiteral("SSL") : errors.first().errorString();
}

void LoaderNetwork::abandon(QPointer<QNetworkReply>& reply, QObject* receiver)
{
    if (!reply)
        return;
    // abort can emit finished at once, so the pointer is cleared and the receiver disconnected
    // before it.
    QNetworkReply* dropped = reply;
    reply = nullptr;
    dropped->disconnect(receiver);
    dropped->abort();
    dropped->deleteLater();
}

// False means the reply is no longer the current one and its result should be ignored; it is
// scheduled for deletion either way.
bool LoaderNetwork::takeFinished(QPointer<QNetworkReply>& current, QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != current)
        return false;
    current = nullptr;
    return true;
}
