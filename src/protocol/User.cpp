/*
 * Holds a user's name, password and groups, hands the password out as an MD5 digest and builds the
 * client parameter XML.
 */
#include "protocol/User.h"

#include <QCryptographicHash>

User::User(const QString& name, const QString& password) : m_name(name), m_password(password) {}

QString User::password() const
{
    return md5Hex(m_password);
}

// Hashes the UTF-8 bytes and returns 32 lower-case hexadecimal digits.
QString User::md5Hex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString User::makeParamsXML(const QString& copyright, const QString& outputDir,
                            const QString& inseeCode) const
{
    QStringList escapedGroups;
    escapedGroups.reserve(m_groups.size());
    // Each group is escaped before joining; with no groups the userGroups element is simply empty.
    for (const QString& group : m_groups)
        escapedGroups << group.toHtmlEscaped();
    return QStringLiteral("<clientParams><copyright>") + copyright
        + QStringLiteral("</copyright><outputDir>") + outputDir
        + QStringLiteral("</outputDir><inseeCode>") + inseeCode
        + QStringLiteral("</inseeCode><userGroups>") + escapedGroups.join(QLatin1Char(','))
        + QStringLiteral("</userGroups><userName>") + m_name.toHtmlEscaped()
        + QStringLiteral("</userName></clientParams>");
}
