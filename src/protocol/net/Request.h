#pragma once

#include "protocol/net/RequestCallback.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

// One queued command: its encoded body, posted unchanged, and how its answer
// is delivered.
class Request {
public:
    // The HTTP exchange for an address, a method and a body.
    struct UrlRequest {
        QNetworkRequest request;
        QByteArray method;
        QByteArray data;
    };

    explicit Request(QString postData, RequestCallback callBack = {},
                     std::optional<QVariantList> callbackParams = std::nullopt, bool doNotLockApplication = false,
                     bool cancelable = false);

    const QString& postData() const { return m_postData; }
    const RequestCallback& callBack() const { return m_callBack; }
    const std::optional<QVariantList>& callbackParams() const { return m_callbackParams; }
    bool doNotLockApplication() const { return m_doNotLockApplication; }
    bool cancelable() const { return m_cancelable; }
    // A newer cancelable request cancelled this one in flight: its answer is dropped.
    bool killed() const { return m_killed; }
    void setKilled(bool killed) { m_killed = killed; }

    // The command creates or changes server data: once its body may have
    // reached the server it is never sent again. Read from the body's command
    // word at construction; a caller may state it.
    bool changesData() const { return m_changesData; }
    void setChangesData(bool changesData) { m_changesData = changesData; }

    QString toString() const { return m_postData; }

    // Whether an encoded command body creates or changes server data: edits,
    // added and updated records, geocoding, member and draw-layer management,
    // and the extension actions that validate edits, register or delete media.
    static bool isDataChangingCommand(const QString& body);

    // A form post (application/x-www-form-urlencoded) when the method is "POST".
    static UrlRequest getUrlRequest(const QString& url, const QByteArray& method, const QString& data);

private:
    friend class RequestManager;

    QString m_postData;
    RequestCallback m_callBack;
    std::optional<QVariantList> m_callbackParams;
    bool m_doNotLockApplication;
    bool m_cancelable;
    bool m_killed = false;
    bool m_changesData;
    // Failed exchanges (unreadable answers, transport failures) so far.
    int m_failures = 0;
};

using RequestPtr = std::shared_ptr<Request>;
