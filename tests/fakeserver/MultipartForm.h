#pragma once

#include <QByteArray>
#include <QHttpMultiPart>
#include <QNetworkRequest>

// A form field of a multipart upload, as the client's upload sends it.
inline void addFormField(QHttpMultiPart* multiPart, const QByteArray& name, const QByteArray& value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + "\"");
    part.setBody(value);
    multiPart->append(part);
}
