/*
 * Turns link texts into addresses and passes them to the desktop services once their scheme is
 * accepted. Both forms of open() end in the same check, so no link reaches the system without
 * isAllowed().
 */
#include "infosheet/ExternalLinkOpener.h"

#include "protocol/DebugLogger.h"

#include <QDesktopServices>

QUrl ExternalLinkOpener::toUrl(const QString& link)
{
    const QString trimmed = link.trimmed();
    if (trimmed.startsWith(QLatin1String("www"), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + trimmed);
    return QUrl(trimmed);
}

bool ExternalLinkOpener::isAllowed(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A web address needs a host; mailto and tel addresses have none, so only their scheme is
    // checked.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
}

bool ExternalLinkOpener::open(const QString& link)
{
    return open(toUrl(link));
}

bool ExternalLinkOpener::open(const QUrl& url)
{
    // An address without scheme is read again as text, so a "www" one gains http; the others still
    // lack a scheme and are refused.
    const QUrl target = url.scheme().isEmpty() ? toUrl(url.toString()) : url;
    if (!isAllowed(target)) {
        DebugLogger::warn(REFUSED_LINK_LOG + url.toString(), "ExternalLinkOpener", "open");
        return false;
    }
    if (!QDesktopServices::openUrl(target)) {
        DebugLogger::error(FAILED_LINK_LOG + target.toString(), "ExternalLinkOpener", "open");
        return false;
    }
    return true;
}
