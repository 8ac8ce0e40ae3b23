/*
 * Splits a command body into its pairs, hides secret values and joins it again with the other
 * pairs unchanged. mask decides by the pair's name and passes ACTION values to maskAction, which
 * looks for parameters inside them.
 */
#include "protocol/CommandLogMask.h"

#include <QStringList>

QString CommandLogMask::mask(const QString& body)
{
    if (body.isEmpty())
        return body;
    QStringList pairs = body.split(QLatin1Char('&'));
    for (QString& pair : pairs) {
        // Only the first "=" separates name and value; later ones belong to the value.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = pair.left(eq);
        const QString value = pair.mid(eq + 1);
        QString masked = value;
        if (key == QLatin1String("USER")) {
            // Cut at the last "!": a!b!77 becomes a!b!***.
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
    return pairs.join(QLatin1Char('&'));
}

QString CommandLogMask::maskAction(const QString& value)
{
    QStringList names{QStringLiteral("PASSWORD%3D"), QStringLiteral("SESSION_ID%3D")};
    if (value.section(QLatin1Char('!'), 0, 0) == QLatin1String("SSOConnect"))
        names.append(QStringLiteral("DESCRIPTION%3D"));

    QString out = value;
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
            // Connect!PASSWORD%3Dabc!X becomes Connect!PASSWORD%3D***!X; an empty value gets the
            // mask too.
            out.replace(start, end - start, MASK);
            // Resumes after the mask: the name is still in out and would otherwise be found again
            // without end.
            from = start + MASK.size();
        }
    }
    return out;
}
