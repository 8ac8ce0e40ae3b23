#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>

#include <QNetworkReply>

// Watches whether a URL answers: polls it and reports the first result and
// every change. An answer with a 2xx status counts as available. Once
// available, the URL is lost after MAX_FAILURES failed polls in a row, or at
// once when the connection is refused or the host is unknown.
class UrlMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int POLL_INTERVAL_MS = 5000;
    // One poll that takes longer counts as failed.
    static constexpr int POLL_TIMEOUT_MS = 4000;
    // A slow or broken answer now and then is not a lost server.
    static constexpr int MAX_FAILURES = 3;

    // Why the last poll failed.
    enum class Failure {
        None,
        // No answer in time, or the exchange broke: the network may be missing.
        NoAnswer,
        // Nothing listens there, or the host name is unknown.
        Refused,
        // The server answered with an error status (404 for a wrong application).
        Rejected,
    };

    explicit UrlMonitor(QUrl url, QObject* parent = nullptr);
    ~UrlMonitor() override;

    const QUrl& url() const { return m_url; }
    bool isRunning() const { return m_timer.isActive() || m_reply; }
    // None before the first poll has ended.
    std::optional<bool> available() const { return m_available; }
    Failure lastFailure() const { return m_failure; }
    // Failed polls since the last answered one.
    int failuresInARow() const { return m_failures; }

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
    Failure m_failure = Failure::None;
    int m_failures = 0;
};
