/*
 * Turns the text of a launch URI into the application, port and single-sign-on user it asks for.
 * Every refusal gives an empty optional, so a caller never sees a half-filled request. The address
 * check is a separate static method, usable on addresses from other sources.
 */
#include "app/shell/LaunchUri.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/util/UriUtil.h"

#include <QUrl>

std::optional<LaunchUri> LaunchUri::parse(const QString& text)
{
    const std::optional<UriUtil> uri = UriUtil::parseUri(text);
    if (!uri)
        return std::nullopt;
    bool ok = true;
    const QMap<QString, QStringList> query = uri->getQueryParameters(true, &ok);
    if (!ok || !query.contains(QStringLiteral("appUrl")))
        return std::nullopt;
    // A key given several times is joined with commas: the values "a" and "b" become "a,b". An
    // absent key gives a null text.
    auto value = [&](const char* key) {
        const auto it = query.constFind(QLatin1String(key));
        return it == query.constEnd() ? QString() : it->join(QLatin1Char(','));
    };
    LaunchUri launch;
    launch.appUrl = value("appUrl");
    if (!isAcceptedApplicationUrl(launch.appUrl)) {
        DebugLogger::error(REFUSED_URL_LOG + launch.appUrl, "LaunchUri",
                           QStringLiteral("parse"));
        return std::nullopt;
    }
    launch.appName = query.contains(QStringLiteral("appName")) ? value("appName") : launch.appUrl;
    launch.appPort = value("appPort");
    // The user id and groups are read only beside a user name; alone they are ignored.
    if (query.contains(QStringLiteral("ssoUserName"))) {
        launch.ssoUserName = value("ssoUserName");
        launch.ssoUserId = value("ssoUserId");
        launch.ssoUserGroups = value("ssoUserGroups");
    }
    return launch;
}

bool LaunchUri::isAcceptedApplicationUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !parsed.host().isEmpty();
}
