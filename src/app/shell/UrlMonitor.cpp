/*
 * Polls one URL in a loop driven by the end of each request: poll() sends it, finished() judges
 * the reply and arms the timer for the next poll. The verdict is smoothed before it is compared
 * with the last reported one, and status is emitted when they differ. The interval and timeout are
 * shared by all monitors in the process.
 */
#include "app/shell/UrlMonitor.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
int& pollInterval()
{
    static int value = UrlMonitor::POLL_INTERVAL_MS;
    return value;
}
int& pollTimeout()
{
    static int value = UrlMonitor::POLL_TIMEOUT_MS;
    return value;
}
}

UrlMonitor::UrlMonitor(QUrl url, QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
{
    // Single shot, because finished() rearms it: a slow request delays the next poll instead of
    // overlapping it.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UrlMonitor::poll);
}

UrlMonitor::~UrlMonitor()
{
    stop();
}

void UrlMonitor::setPollInterval(int milliseconds)
{
    pollInterval() = milliseconds;
}

void UrlMonitor::setPollTimeout(int milliseconds)
{
    pollTimeout() = milliseconds;
}

void UrlMonitor::resetIntervals()
{
    pollInterval() = POLL_INTERVAL_MS;
    pollTimeout() = POLL_TIMEOUT_MS;
}

void UrlMonitor::start()
{
    // Covers both halves of the loop, the wait on the timer and the request in flight.
    if (isRunning())
        return;
    poll();
}

void UrlMonitor::stop()
{
    m_timer.stop();
    if (m_reply) {
        // abort() makes the reply emit finished. Clearing m_reply and disconnecting first keeps
        // finished() from counting a failure and restarting the timer.
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void UrlMonitor::poll()
{
    QNetworkRequest request(m_url);
    request.setTransferTimeout(pollTimeout());
    // A cached answer would say nothing about the server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::finished, this, &UrlMonitor::finished);
}

void UrlMonitor::finished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    // Without an HTTP response the attribute is invalid and converts to 0, which ends up as
    // NoAnswer unless the error says Refused.
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const bool answered = error == QNetworkReply::NoError && code >= 200 && code < 300;
    reply->deleteLater();
    m_timer.start(pollInterval());
    if (answered) {
        m_failure = Failure::None;
        m_failures = 0;
    } else {
        ++m_failures;
        if (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError)
            m_failure = Failure::Refused;
        else if (code >= 400)
            m_failure = Failure::Rejected;
        else
            m_failure = Failure::NoAnswer;
    }
    // While available, timeouts one and two leave this true and the third makes it false. Before
    // any success value_or(false) skips the grace, so a first failed poll reports false at once.
    bool now = answered;
    // Once reachable, one slow answer does not make the server lost.
    if (!answered && m_available.value_or(false) && m_failure != Failure::Refused && m_failures < MAX_FAILURES)
        now = true;
    // An empty optional equals neither true nor false, so the first result gets past this test.
    if (m_available == now)
        return;
    m_available = now;
    // Emitted last, so a receiver reading lastFailure() or available() sees the result of this
    // poll.
    emit status(now);
}
