/*
 * Carries a server error answer with, for refusals, the refused body, from which the forbidden
 * action is cut on request.
 */
#include "protocol/net/XMLErrorEvent.h"

#include <utility>

XMLErrorEvent::XMLErrorEvent(const QString& type, XmlAnswer xml, QString request)
    : Event(type, false, false), m_xml(std::move(xml)), m_request(std::move(request))
{
}

QString XMLErrorEvent::getForbiddenAction() const
{
    static const QString marker = QStringLiteral("NAME%3d");
    if (m_request.isEmpty())
        return QString();
    const qsizetype at = m_request.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype start = at + marker.size();
    // For "NAME%3dab!cd!5" the text starts at 7 and the last "!" is at 12, giving "ab!cd"; a
    // missing "!" gives -1 and ends below.
    const qsizetype end = m_request.lastIndexOf(QLatin1Char('!'));
    if (end < start)
        return QString();
    return m_request.mid(start, end - start);
}

std::unique_ptr<Event> XMLErrorEvent::clone() const
{
    return std::make_unique<XMLErrorEvent>(*this);
}
