/*
 * Splits a URI into its components with one regular expression and reads the query as named value
 * lists. parseUri fills the components, then composes the base and full texts from them once; the
 * setters change their own field only and recompose nothing. getQueryParameters works from the
 * query as it stands at the call, and withholds secret values from what it logs.
 */
#include "protocol/util/UriUtil.h"

#include "protocol/log/CommandLogMask.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestFormatter.h"
#include "protocol/log/TraceLogger.h"

#include <QRegularExpression>

namespace {

// A group that took no part in the match has a start of -1. This keeps an absent query (null)
// apart from an empty one, as in "x?".
QString group(const QRegularExpressionMatch& m, int n)
{
    return m.capturedStart(n) < 0 ? QString() : m.captured(n);
}

// The single-sign-on id logs a user in: keep it, and any password, off the console.
bool isSecret(const QString& name)
{
    return name.compare(QLatin1String("ssoUserId"), Qt::CaseInsensitive) == 0
        || name.contains(QLatin1String("password"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("session"), Qt::CaseInsensitive);
}

} // namespace

std::optional<UriUtil> UriUtil::parseUri(const QString& uri)
{
    if (uri.isEmpty())
        return std::nullopt;
    // The expression of RFC 3986, appendix B, over the whole text; its "." is
    // spelled out so that no line break (a final one included) ends a fragment.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\\?([^#]*))?(#([^\\n\\r\\x{2028}\\x{2029}]*))?")));
    const QRegularExpressionMatch m = pattern.match(uri);
    if (!m.hasMatch())
        return std::nullopt;
    UriUtil u;
    u.m_scheme = group(m, 2);
    u.m_authority = group(m, 4);
    u.m_path = group(m, 5);
    u.m_query = group(m, 7);
    u.m_fragment = group(m, 9);

    // Each delimiter returns when its component is not null, even if it is empty, so that "x?"
    // keeps its "?" in the full text.
    QString base = QStringLiteral("");
    if (!u.m_scheme.isNull())
        base += u.m_scheme + QLatin1Char(':');
    if (!u.m_authority.isNull())
        base += QStringLiteral("//") + u.m_authority;
    if (!u.m_path.isNull())
        base += u.m_path;
    QString full = base;
    if (!u.m_query.isNull())
        full += QLatin1Char('?') + u.m_query;
    if (!u.m_fragment.isNull())
        full += QLatin1Char('#') + u.m_fragment;
    u.m_baseUri = base;
    u.m_fullUri = full;
    return u;
}

QMap<QString, QStringList> UriUtil::getQueryParameters(bool decode, bool* ok) const
{
    if (ok)
        *ok = true;
    QMap<QString, QStringList> parameters;
    // No query at all is no error: the map is empty and *ok stays true.
    if (m_query.isNull())
        return parameters;
    for (const QString& part : m_query.split(QLatin1Char('&'))) {
        // An "=" in first position belongs to the name.
        const qsizetype eq = part.indexOf(QLatin1Char('='), 1);
        QString name = eq < 0 ? part : part.left(eq);
        QString value = eq < 0 ? QStringLiteral("") : part.mid(eq + 1);
        // Registered before the trace below, and decoded whether or not the caller asked for
        // decoding.
        if (name.compare(QLatin1String("ssoUserId"), Qt::CaseInsensitive) == 0)
            CommandLogMask::addSecret(RequestFormatter::decodeString(value));
        TraceLogger::write(QStringLiteral("URLUTIL : ADD ") + name + QStringLiteral(" - ")
                           + (isSecret(name) ? CommandLogMask::MASK : value));
        if (decode) {
            bool nameOk = false;
            bool valueOk = false;
            name = RequestFormatter::decodeString(name, &nameOk);
            value = RequestFormatter::decodeString(value, &valueOk);
            if (!nameOk || !valueOk) {
                // Logs the raw name only, never the value; eq still refers to part, whatever
                // decoding did to name.
                DebugLogger::error(QStringLiteral("Paramètre d'URI mal encodé : ") + part.left(eq < 0 ? part.size() : eq),
                                   LogOrigin::ofClass<UriUtil>(), QStringLiteral("getQueryParameters"));
                if (ok)
                    *ok = false;
                // All or nothing: the parameters already collected are dropped.
                return {};
            }
        }
        // Repeated names gather in one list: "a=1&a=2" gives "1", "2" under "a".
        parameters[name].append(value);
    }
    return parameters;
}
