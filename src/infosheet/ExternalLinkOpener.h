#pragma once

#include <QString>
#include <QUrl>

// Hands the links of a sheet to the device's browser (or mail and phone
// applications). Only http, https, mailto and tel are handed on; any other
// scheme is dropped with a log line.
class ExternalLinkOpener {
public:
    static inline const QString REFUSED_LINK_LOG = QStringLiteral("Lien non ouvert, protocole refusé : ");
    static inline const QString FAILED_LINK_LOG = QStringLiteral("Le navigateur n'a pas pu ouvrir le lien : ");

    ExternalLinkOpener() = delete;

    // The address a link text stands for; a "www" address without scheme is
    // an http one.
    static QUrl toUrl(const QString& link);
    static bool isAllowed(const QUrl& url);
    // False when the link was refused or could not be opened.
    static bool open(const QString& link);
    static bool open(const QUrl& url);
};
