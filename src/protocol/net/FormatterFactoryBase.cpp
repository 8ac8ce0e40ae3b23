#include "protocol/net/FormatterFactoryBase.h"

#include "protocol/model/ServerConfig.h"
#include "protocol/model/User.h"

#include <QDateTime>
#include <QRegularExpression>

#include <sstream>

namespace {

const QString kClientParamsEnd = QStringLiteral("</clientParams>");

qint64 systemClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

FormatterFactoryBase::FormatterFactoryBase() : m_clock(systemClock) {}

void FormatterFactoryBase::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(systemClock);
}

QString FormatterFactoryBase::userName() const
{
    return m_user ? m_user->name() : QString();
}

QString FormatterFactoryBase::sessionId() const
{
    return m_user ? m_user->id() : QString();
}

FormatterFactoryBase::Pairs FormatterFactoryBase::getDefaultData() const
{
    return {{QStringLiteral("PORT"), getPort()},
            {QStringLiteral("RESPONSE_TYPE"), QStringLiteral("xml")},
            {QStringLiteral("dummy"), now()}};
}

QString FormatterFactoryBase::getLocation() const
{
    if (!m_serverConfig)
        return QStringLiteral("");
    return m_serverConfig->serverAddress() + m_serverConfig->folder();
}

QString FormatterFactoryBase::getPort() const
{
    return m_serverConfig ? m_serverConfig->serverPort() : QString();
}

FormatterFactoryBase::Pairs FormatterFactoryBase::getUserPrefix() const
{
    return {{QStringLiteral("USER"), userName() + QLatin1Char('!') + sessionId()}};
}

QString FormatterFactoryBase::getParamXML() const
{
    const QString block = m_user ? m_user->paramsXML() : QString();
    return QStringLiteral("<PARAMXML>") + block + QStringLiteral("</PARAMXML>");
}

void FormatterFactoryBase::addNodeToParamXML(const pugi::xml_node& node)
{
    if (!m_user || !node)
        return;
    QString block = m_user->paramsXML();
    const qsizetype end = block.indexOf(kClientParamsEnd);
    if (end < 0)
        return;
    std::ostringstream text;
    node.print(text, "", pugi::format_raw);
    block.insert(end, QString::fromStdString(text.str()));
    m_user->setParamsXML(block);
}

void FormatterFactoryBase::removeNodeFromParamXML(const QString& name)
{
    if (!m_user)
        return;
    QString block = m_user->paramsXML();
    if (!block.contains(name))
        return;
    // The name is escaped: it is a tag name, never a pattern.
    const QString tag = QRegularExpression::escape(name);
    const auto options = QRegularExpression::CaseInsensitiveOption;
    // Content may not run past its own closing tag, so an empty element
    // never swallows the elements after it.
    block.remove(QRegularExpression(
        QStringLiteral("<%1(?:\\s[^<>]*)?(?<!/)>(?:(?!</%1\\s*>).)+</%1\\s*>").arg(tag), options));
    block.remove(QRegularExpression(QStringLiteral("<%1(?:\\s[^<>]*)?/>").arg(tag), options));
    m_user->setParamsXML(block);
}
