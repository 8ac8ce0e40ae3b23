/*
 * Stores a post body with its callback and flags, and builds a network request from a URL, method
 * and text.
 */
#include "protocol/Request.h"

#include <QUrl>

#include <utility>

Request::Request(QString postData, RequestCallback callBack, std::optional<QVariantList> callbackParams,
                 bool doNotLockApplication, bool cancelable)
    : m_postData(std::move(postData))
    , m_callBack(std::move(callBack))
    , m_callbackParams(std::move(callbackParams))
    , m_doNotLockApplication(doNotLockApplication)
    , m_cancelable(cancelable)
{
}

Request::UrlRequest Request::getUrlRequest(const QString& url, const QByteArray& method, const QString& data)
{
    UrlRequest result;
    result.request = QNetworkRequest(QUrl(url));
    result.method = method.toUpper();
    result.data = data.toUtf8();
    // The method was upper-cased above, so "post" gets this header too. Other methods go without
    // it, though their data is still filled in.
    if (result.method == "POST")
        result.request.setHeader(QNetworkRequest::ContentTypeHeader,
                                 QByteArrayLiteral("application/x-www-form-urlencoded"));
    return result;
}
