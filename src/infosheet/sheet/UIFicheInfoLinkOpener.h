#pragma once

#include <QString>
#include <QStringList>

// Hands links found in sheets to the device's browser or mail and phone
// applications. Only http, https, mailto and tel links leave the client;
// any other scheme (javascript, file, data...) is refused with a log line.
class UIFicheInfoLinkOpener {
public:
    static inline const QStringList ACCEPTED_SCHEMES = {QStringLiteral("http"), QStringLiteral("https"),
                                                        QStringLiteral("mailto"), QStringLiteral("tel")};
    static inline const QString REFUSED_LOG = QStringLiteral("Lien refusé: ");

    UIFicheInfoLinkOpener() = delete;

    static bool isAccepted(const QString& link);
    // Opens an accepted link; false (and a log line) for a refused one or
    // one the device could not open.
    static bool openInBrowser(const QString& link);
};
