#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QSignalSpy>

// The body of an answer, "timeout" when none comes within five seconds; the
// reply goes once read.
inline QByteArray replyBody(QNetworkReply* reply)
{
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!done.wait(5000))
        return "timeout";
    const QByteArray data = reply->readAll();
    reply->deleteLater();
    return data;
}
