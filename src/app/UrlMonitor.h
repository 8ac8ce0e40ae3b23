#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>

#include <QNetworkReply>

// Watches whether a URL answers: polls it and reports the first result and
// every change. An answer with a 2xx status counts as available.
class UrlMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int POLL_INTERVAL_MS = 5000;
    // One poll that takes longer counts as unreachable.
    static constexpr int POLL_TIMEOUT_MS = 4000;

    explicit UrlMonitor(QUrl url, QObject* parent = nullptr);
    ~UrlMonitor() override;

    const QUrl& url() const { return m_url; }
    bool isRunning() const { return m_timer.isActive() || m_reply; }
    // None before the first poll has ended.
    std::optional<bool> available() const { return m_available; }

    void start();
    void stop();

    // Tests shorten the poll.
    static void setPollInterval(int milliseconds);
    static void setPollTimeout(int milliseconds);
    static void resetIntervals();

signals:
    void status(bool available);

private:
    void poll();
    void finished();

    QUrl m_url;
    QNetworkAccessManager m_network;
    QTimer m_timer;
    QPointer<QNetworkReply> m_reply;
    std::optional<bool> m_available;
};
