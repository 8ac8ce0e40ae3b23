/*
 * Hides secrets in text bound for the logs in two ways. By place, mask() blanks the values of
 * known parameters in an encoded body; by content, maskSecrets() blanks each registered spelling
 * wherever it stands. mask() ends with maskSecrets(), so a body passes through both. The
 * registered spellings are shared by the whole process and guarded by one mutex.
 */
#include "protocol/log/CommandLogMask.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestFormatter.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace {

// The spellings of each secret, longest first so that no shorter one leaves
// a piece of a longer one. Logging may happen on any thread.
struct Secrets {
    QMutex mutex;
    QStringList forms;
};

Secrets& secrets()
{
    static Secrets s;
    return s;
}

} // namespace

void CommandLogMask::addSecret(const QString& value)
{
    if (value.size() < MIN_SECRET_LENGTH)
        return;
    const QString percent = QString::fromLatin1(QUrl::toPercentEncoding(value));
    // A value of plain letters equals its percent-encoded form; the contains() check below keeps
    // such repeats out.
    const QStringList forms{value, percent, RequestFormatter::encodeString(value),
                            RequestFormatter::encodeString(percent),
                            RequestFormatter::encodeString(RequestFormatter::encodeString(value))};
    // Must come before the lock: settling a deferred message calls maskSecrets(), which takes this
    // same non-recursive mutex and would deadlock.
    DebugLogger::settleCache();
    Secrets& s = secrets();
    const QMutexLocker lock(&s.mutex);
    for (const QString& form : forms) {
        if (!s.forms.contains(form))
            s.forms.append(form);
    }
    std::sort(s.forms.begin(), s.forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

void CommandLogMask::clearSecrets()
{
    // Deferred texts are made while the secrets are still registered; made after the clear, they
    // would show them.
    DebugLogger::settleCache();
    Secrets& s = secrets();
    const QMutexLocker lock(&s.mutex);
    s.forms.clear();
}

QString CommandLogMask::maskSecrets(const QString& text)
{
    Secrets& s = secrets();
    const QMutexLocker lock(&s.mutex);
    if (s.forms.isEmpty() || text.isEmpty())
        return text;
    QString out = text;
    for (const QString& form : s.forms)
        out.replace(form, MASK);
    return out;
}

QString CommandLogMask::mask(const QString& body)
{
    if (body.isEmpty())
        return body;
    QStringList pairs = body.split(QLatin1Char('&'));
    for (QString& pair : pairs) {
        // Only the first "=" splits the pair, so a value may hold more of them. A pair without one
        // is left to maskSecrets().
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = pair.left(eq);
        const QString value = pair.mid(eq + 1);
        QString masked = value;
        if (key == QLatin1String("USER")) {
            // "ab!cd!12" becomes "ab!cd!***"; a value without "!" stays as it is.
            const qsizetype bang = value.lastIndexOf(QLatin1Char('!'));
            if (bang >= 0)
                masked = value.left(bang + 1) + MASK;
        } else if (key == QLatin1String("ACTION")) {
            masked = maskAction(value);
        } else if (key.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0
                   || key.compare(QLatin1String("SESSION_ID"), Qt::CaseInsensitive) == 0
                   || key.compare(QLatin1String("userpassword"), Qt::CaseInsensitive) == 0
                   || key.compare(QLatin1String("progressClientID"), Qt::CaseInsensitive) == 0) {
            masked = MASK;
        }
        if (masked != value)
            pair = key + QLatin1Char('=') + masked;
    }
    return maskSecrets(pairs.join(QLatin1Char('&')));
}

QString CommandLogMask::maskAction(const QString& value)
{
    QStringList names{QStringLiteral("PASSWORD%3D"), QStringLiteral("SESSION_ID%3D")};
    if (value.section(QLatin1Char('!'), 0, 0) == QLatin1String("SSOConnect"))
        names.append(QStringLiteral("DESCRIPTION%3D"));

    QString out = value;
    // "PASSWORD%3Dabc!X" becomes "PASSWORD%3D***!X"; the loop goes on to mask further occurrences
    // of the same name.
    for (const QString& name : names) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = out.indexOf(name, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            const qsizetype start = at + name.size();
            qsizetype end = out.indexOf(QLatin1Char('!'), start);
            if (end < 0)
                end = out.size();
            out.replace(start, end - start, MASK);
            // Goes on behind the mask; searching from the name again would find it without end.
            from = start + MASK.size();
        }
    }
    return out;
}
