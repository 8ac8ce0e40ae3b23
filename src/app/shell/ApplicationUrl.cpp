#include "app/shell/ApplicationUrl.h"

#include <QRegularExpression>
#include <QUrl>

bool ApplicationUrl::isAcceptable(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < MIN_LENGTH || trimmed == QStringLiteral("http://"))
        return false;
    // Only web addresses: any other scheme would hand the start-up a file or
    // a command it cannot load.
    const QUrl url(trimmed);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"))
           && !url.host().isEmpty();
}

QString ApplicationUrl::withoutTypedLineBreaks(const QString& text)
{
    static const QRegularExpression typed(QStringLiteral("\\\\[nNrR]"));
    QString cleaned = text;
    cleaned.remove(typed);
    return cleaned;
}

QString ApplicationUrl::withTrailingSlash(const QString& text)
{
    return text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/');
}
