/*
 * Filters links by scheme before handing them to the desktop services. Test and opening trim the
 * link alike, so both work on the same text.
 */
#include "infosheet/sheet/UIFicheInfoLinkOpener.h"

#include "protocol/log/DebugLogger.h"

#include <QDesktopServices>
#include <QUrl>

bool UIFicheInfoLinkOpener::isAccepted(const QString& link)
{
    const QUrl url(link.trimmed());
    // A link typed without a scheme has an empty one, which is not in the list, so it is refused.
    return url.isValid() && ACCEPTED_SCHEMES.contains(url.scheme().toLower());
}

bool UIFicheInfoLinkOpener::openInBrowser(const QString& link)
{
    if (!isAccepted(link)) {
        DebugLogger::warn(REFUSED_LOG + link, "UIFicheInfoLinkOpener", QStringLiteral("openInBrowser"));
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl(link.trimmed()))) {
        DebugLogger::error(QStringLiteral("Le lien n'a pas pu être ouvert: ") + link, "UIFicheInfoLinkOpener",
                           QStringLiteral("openInBrowser"));
        return false;
    }
    return true;
}
