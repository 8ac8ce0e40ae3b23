#pragma once

#include "protocol/events/Event.h"
#include "protocol/net/XmlAnswer.h"

// A server ERROR answer that reaches no callback.
class XMLErrorEvent : public Event {
public:
    static inline const QString ERROR = QStringLiteral("Error");
    static inline const QString EXPORT_SERVICE_UNAVAILABLE = QStringLiteral("exportServiceUnavailable");
    static inline const QString PERMISSION_ERROR = QStringLiteral("PermissionError");

    // `request` is the refused body (permission refusals only), else null.
    XMLErrorEvent(const QString& type, XmlAnswer xml, QString request = QString());

    const XmlAnswer& xml() const { return m_xml; }
    const QString& request() const { return m_request; }
    // The extension and entry named in the refused body: the text between the
    // first "NAME%3d" (any case) and the last "!" after it; null when none.
    QString getForbiddenAction() const;

    std::unique_ptr<Event> clone() const override;

private:
    XmlAnswer m_xml;
    QString m_request;
};
