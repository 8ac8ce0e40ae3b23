#pragma once

#include "protocol/events/ManagerBase.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkReply;

// Loads one image at a time by GET; each load replaces the previous one, so
// only the latest can reach the callback. Failures dispatch LoaderEvent.
class ImageLoader : public ManagerBase {
    Q_OBJECT
public:
    using Callback = std::function<void(const QImage& image)>;

    explicit ImageLoader(QObject* parent = nullptr);
    ~ImageLoader() override;

    void load(const QString& url, Callback callback);
    // Drops the callback and stops the current load.
    void killRequest();

    const QString& latestUrl() const { return m_latestUrl; }

    // Public, as the layers swap it between loads.
    Callback callback;

private:
    void onFinished(QNetworkReply* reply);
    void fail(const QString& method, const QString& logText, const QString& type, const QString& message);

    QString m_latestUrl;
    QPointer<QNetworkReply> m_loader;
    bool m_securityReported = false;
};
