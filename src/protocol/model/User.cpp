/*
 * Gives the digest of the typed password and the clientParams element, both computed from the
 * current members on each call. Neither result is stored.
 */
#include "protocol/model/User.h"

#include "protocol/util/XMLUtils.h"

#include <QCryptographicHash>

User::User(const QString& name, const QString& password) : m_name(name), m_password(password) {}

QString User::password() const
{
    return md5Hex(m_password);
}

QString User::md5Hex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The code put in inseeCode is the argument, not m_inseeCode. Groups "a" and "b" are sent as
// "a,b", and no groups leave userGroups empty. Keep the block with setParamsXML() if paramsXML()
// is to return it.
QString User::makeParamsXML(const QString& copyright, const QString& outputDir,
                            const QString& inseeCode) const
{
    return QStringLiteral("<clientParams><copyright>") + XMLUtils::escapeText(copyright)
        + QStringLiteral("</copyright><outputDir>") + XMLUtils::escapeText(outputDir)
        + QStringLiteral("</outputDir><inseeCode>") + XMLUtils::escapeText(inseeCode)
        + QStringLiteral("</inseeCode><userGroups>") + XMLUtils::escapeText(m_groups.join(QLatin1Char(',')))
        + QStringLiteral("</userGroups><userName>") + XMLUtils::escapeText(m_name)
        + QStringLiteral("</userName></clientParams>");
}
