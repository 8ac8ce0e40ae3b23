#pragma once

#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QObject;
class QSslError;
class QUrl;

// The network access shared by the GET loaders (configuration, theme, images,
// tiles, descriptors), apart from the command queue's own.
class LoaderNetwork {
public:
    static constexpr int TRANSFER_TIMEOUT_MS = 30000;

    // Owned by the application object once it exists.
    static QNetworkAccessManager* manager();
    // A GET request with the transfer timeout set.
    static QNetworkRequest request(const QUrl& url);

    static int transferTimeout();
    // Tests shorten it; 0 or less restores the default.
    static void setTransferTimeout(int ms);

    // "404 Not Found", or the transport error text: for logs, never for the user.
    static QString describe(QNetworkReply* reply);
    // A French sentence for the user ("Le serveur ne répond pas.") in place
    // of the platform's English text; "" for NoError.
    static QString errorText(QNetworkReply::NetworkError error);
    // The French sentence for a failed reply, its HTTP status added when the
    // server answered one: "Document introuvable sur le serveur (erreur HTTP 404)."
    static QString userText(QNetworkReply* reply);
    static int httpStatus(QNetworkReply* reply);

    // Why address (read from url) cannot be loaded, or a null text when it can.
    static QString addressProblem(const QUrl& address, const QString& url);
    // The text of the first TLS error.
    static QString sslErrorText(const QList<QSslError>& errors);
    // Aborts the reply under way, if any, without a word to receiver.
    static void abandon(QPointer<QNetworkReply>& reply, QObject* receiver);
    // A finished reply is let go; true (and current cleared) when it is the
    // current one, false when a later load replaced it.
    static bool takeFinished(QPointer<QNetworkReply>& current, QNetworkReply* reply);

    // How a finished reply failed. AlreadyReported: its TLS error was sent
    // already, nothing more is said; text is describe(reply) otherwise.
    enum class Failure { None, AlreadyReported, Forbidden, Failed };
    struct FailureCheck {
        Failure kind = Failure::None;
        QString text;
    };
    static FailureCheck classifyFailure(QNetworkReply* reply, bool securityReported);
};
