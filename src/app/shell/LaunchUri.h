#pragma once

#include <QString>

#include <optional>

// What a launch URI asks for: an application to open, optionally with a
// single-sign-on user and a server port. Absent keys are null texts.
class LaunchUri {
public:
    static inline const QString REFUSED_URL_LOG = QStringLiteral("URL d'application refusée: ");

    // None when the text cannot be split, has no "appUrl", or names an
    // application that is not http or https.
    static std::optional<LaunchUri> parse(const QString& text);

    // Only these schemes are opened, from any source.
    static bool isAcceptedApplicationUrl(const QString& url);

    QString appUrl;
    // The URL when no "appName" is given.
    QString appName;
    QString appPort;
    QString ssoUserName;
    QString ssoUserId;
    QString ssoUserGroups;

    bool hasSsoUser() const { return !ssoUserName.isNull(); }
};
