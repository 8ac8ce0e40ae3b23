/*
 * Gives the GET loaders one network manager, uniform requests and common rules for the end of a
 * reply. A loader checks its address with addressProblem, sends a request through manager, and
 * keeps the reply in a QPointer that abandon or takeFinished clears. classifyFailure then sorts
 * the outcome, with describe supplying the log text, while userText and errorText word failures in
 * French. The manager and the timeout are process-wide state.
 */
#include "protocol/net/LoaderNetwork.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>
#include <QUrl>

namespace {
// Read when a request is built, so a change reaches later requests only, not those under way.
int g_timeout = LoaderNetwork::TRANSFER_TIMEOUT_MS;
}

namespace {
// The QPointer turns null when the manager is deleted, so manager() can tell a dead one from a
// live one and build another.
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
        // Registered on each creation, as Qt runs a post routine once per application: a later
        // application gets a new manager and a new registration.
        qAddPostRoutine(deleteSharedManager);
    }
    return shared;
}

QNetworkRequest LoaderNetwork::request(const QUrl& url)
{
    QNetworkRequest request(url);
    // Qt aborts the transfer when no bytes move for this long, 30 seconds by default.
    request.setTransferTimeout(g_timeout);
    return request;
}

int LoaderNetwork::transferTimeout()
{
    return g_timeout;
}

void LoaderNetwork::setTransferTimeout(int ms)
{
    g_timeout = ms > 0 ? ms : TRANSFER_TIMEOUT_MS;
}

int LoaderNetwork::httpStatus(QNetworkReply* reply)
{
    // Without an HTTP answer the attribute is an invalid QVariant, which toInt turns into 0, so
    // the status tests here treat it as no error status.
    return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

QString LoaderNetwork::describe(QNetworkReply* reply)
{
    if (!reply)
        return QString("");
    const int status = httpStatus(reply);
    // The server's own status wins over Qt's text: 404 with the reason "Not Found" gives "404 Not
    // Found", and without a reason just "404".
    if (status >= 400) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return reason.isEmpty() ? QString::number(status) : QString::number(status) + QLatin1Char(' ') + reason;
    }
    return reply->errorString();
}

QString LoaderNetwork::errorText(QNetworkReply::NetworkError error)
{
    // Each sentence but the empty one for NoError must end in a period, because userText cuts the
    // last character to insert the status.
    switch (error) {
    case QNetworkReply::NoError:
        return QStringLiteral("");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Le serveur refuse la connexion.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("La connexion au serveur a été interrompue.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Adresse du serveur introuvable.");
    // A transfer timeout ends the exchange as cancelled; the loaders let go
    // of what they abandon themselves before it can report.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Le serveur ne répond pas.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("La connexion sécurisée au serveur a échoué.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("Le réseau est indisponible.");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Le serveur redirige la demande de façon incorrecte.");
    case QNetworkReply::ProxyConnectionRefusedError:
        return QStringLiteral("Le serveur mandataire refuse la connexion.");
    case QNetworkReply::ProxyConnectionClosedError:
        return QStringLiteral("La connexion au serveur mandataire a été interrompue.");
    case QNetworkReply::ProxyNotFoundError:
        return QStringLiteral("Adresse du serveur mandataire introuvable.");
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Le serveur mandataire ne répond pas.");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("Le serveur mandataire demande une authentification.");
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("Erreur du serveur mandataire.");
    case QNetworkReply::ContentAccessDenied:
        return QStringLiteral("Accès refusé par le serveur.");
    case QNetworkReply::ContentOperationNotPermittedError:
        return QStringLiteral("Opération refusée par le serveur.");
    case QNetworkReply::ContentNotFoundError:
        return QStringLiteral("Document introuvable sur le serveur.");
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("Le serveur demande une authentification.");
    case QNetworkReply::ContentReSendError:
        return QStringLiteral("La connexion au serveur a été interrompue pendant l'envoi.");
    case QNetworkReply::ContentConflictError:
        return QStringLiteral("Le serveur signale un conflit.");
    case QNetworkReply::ContentGoneError:
        return QStringLiteral("Le document n'existe plus sur le serveur.");
    case QNetworkReply::UnknownContentError:
        return QStringLiteral("Le serveur a refusé la demande.");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("Protocole d'adresse non pris en charge.");
    case QNetworkReply::ProtocolInvalidOperationError:
        return QStringLiteral("Demande invalide pour ce protocole.");
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("Réponse du serveur illisible.");
    case QNetworkReply::InternalServerError:
        return QStringLiteral("Erreur interne du serveur.");
    case QNetworkReply::OperationNotImplementedError:
        return QStringLiteral("Opération non prise en charge par le serveur.");
    case QNetworkReply::ServiceUnavailableError:
        return QStringLiteral("Service indisponible sur le serveur.");
    case QNetworkReply::UnknownServerError:
        return QStringLiteral("Erreur du serveur.");
    case QNetworkReply::UnknownNetworkError:
    default:
        return QStringLiteral("Erreur de communication avec le serveur.");
    }
}

QString LoaderNetwork::userText(QNetworkReply* reply)
{
    if (!reply)
        return QStringLiteral("");
    const int status = httpStatus(reply);
    QNetworkReply::NetworkError error = reply->error();
    // An error status without an error code still needs a sentence: 503 becomes UnknownServerError
    // and 418 UnknownContentError, so the text cut below is not empty.
    if (error == QNetworkReply::NoError && status >= 400)
        error = status >= 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    QString text = errorText(error);
    if (status >= 400) {
        // With status 503, "Erreur du serveur." loses its period and becomes "Erreur du serveur
        // (erreur HTTP 503)."
        text.chop(1);
        text += QStringLiteral(" (erreur HTTP %1).").arg(status);
    }
    return text;
}

QString LoaderNetwork::addressProblem(const QUrl& address, const QString& url)
{
    // QUrl accepts a relative address as valid, so "img/a.png" needs the second test: it names no
    // server to ask.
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
    QNetworkReply* dropped = reply;
    // Cleared before abort, which can emit finished at once: a handler that compares against this
    // pointer then sees that the reply is no longer current.
    reply = nullptr;
    // Has to precede abort, or receiver would get the finished signal of a request it gave up.
    dropped->disconnect(receiver);
    dropped->abort();
    // Deferred rather than deleted on the spot, since abandon may be running inside one of this
    // reply's own signals.
    dropped->deleteLater();
}

bool LoaderNetwork::takeFinished(QPointer<QNetworkReply>& current, QNetworkReply* reply)
{
    // Stands before the comparison so that a reply that is no longer current is freed as well.
    reply->deleteLater();
    if (reply != current)
        return false;
    current = nullptr;
    return true;
}

LoaderNetwork::FailureCheck LoaderNetwork::classifyFailure(QNetworkReply* reply, bool securityReported)
{
    // Success is tested first: a TLS error that was reported but did not end the transfer still
    // counts as None.
    if (reply->error() == QNetworkReply::NoError)
        return {};
    if (securityReported)
        return {Failure::AlreadyReported, QString()};
    return {httpStatus(reply) == 403 ? Failure::Forbidden : Failure::Failed, describe(reply)};
}
