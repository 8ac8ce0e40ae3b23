/*
 * Turns a raw form body into the key and value pairs a recorded request keeps, and looks them up
 * again. The lookups scan from the front, so the first of several equal keys wins. An absent key
 * or header gives null, while a key that came without text gives an empty value.
 */
#include "FakeRequest.h"

#include <QUrl>

static QString percentDecoded(const QByteArray &text)
{
    // fromPercentEncoding leaves "+" alone, as the client never writes a space that way.
    const QString decoded = QUrl::fromPercentEncoding(text);
    // An empty text must not stay null here, or value() could not tell "KEY=" from a missing key.
    return decoded.isNull() ? QString("") : decoded;
}

QString FakeRequest::value(const QString &key) const
{
    for (const Pair &pair : pairs) {
        if (pair.first == key)
            return pair.second;
    }
    return QString();
}

bool FakeRequest::hasKey(const QString &key) const
{
    for (const Pair &pair : pairs) {
        if (pair.first == key)
            return true;
    }
    return false;
}

QByteArray FakeRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

QList<FakeRequest::Pair> FakeRequest::decodeForm(const QByteArray &body)
{
    QList<Pair> result;
    if (body.isEmpty())
        return result;
    const QList<QByteArray> parts = body.split('&');
    for (const QByteArray &part : parts) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        // "A" alone gives the key "A" with an empty value, and "A=b=c" gives "b=c".
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        result.append({percentDecoded(key), percentDecoded(value)});
    }
    return result;
}

QString FakeRequest::commandWordOf(const QString &action)
{
    if (action.isEmpty())
        return QString("");
    return action.section(QLatin1Char('!'), 0, 0);
}
