/*
 * Sends a ready-made head and then a bounded number of body bytes over a socket, without blocking
 * the event loop. start() leads to begin(), which writes the head and subscribes to bytesWritten;
 * after that pump() runs again when the socket drains or the pacing timer fires. finish() ends the
 * job and has the object delete itself, so a caller must not rely on its pointer after start().
 */
#include "FakeStreamer.h"

#include <QIODevice>
#include <QTcpSocket>
#include <QTimer>

FakeStreamer::FakeStreamer(QTcpSocket *socket, const QByteArray &head,
                           std::unique_ptr<QIODevice> body, qint64 bytesToSend,
                           bool dropAfterBody, qint64 chunkSize, int chunkIntervalMs)
    : QObject(socket)
    , m_socket(socket)
    , m_head(head)
    , m_body(std::move(body))
    , m_remaining(qMax<qint64>(0, bytesToSend))
    , m_dropAfterBody(dropAfterBody)
    , m_chunkSize(qMax<qint64>(1, chunkSize))
    , m_chunkIntervalMs(qMax(0, chunkIntervalMs))
{
}

FakeStreamer::~FakeStreamer() = default;

void FakeStreamer::start(int delayMs)
{
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, &FakeStreamer::begin);
    else
        begin();
}

void FakeStreamer::begin()
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        finish();
        return;
    }
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        // A drained socket must not cut a pacing pause short: while the timer is pending, only the
        // timer resumes sending.
        if (!m_waiting)
            pump();
    });
    m_socket->write(m_head);
    pump();
}

void FakeStreamer::pump()
{
    // deleteLater() takes effect later, so a signal or timer can still arrive after finish().
    if (m_finished)
        return;
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        finish();
        return;
    }
    // Keep at most about one chunk queued in the socket, so large bodies never sit in memory twice.
    while (m_remaining > 0 && m_socket->bytesToWrite() < m_chunkSize) {
        // With a chunk size of 4096 and 5000 bytes left, full reads bring 4096 and then 904.
        const QByteArray chunk = m_body ? m_body->read(qMin(m_chunkSize, m_remaining)) : QByteArray();
        if (chunk.isEmpty()) {
            m_remaining = 0; // source ended early: what was sent is what the client gets
            break;
        }
        m_socket->write(chunk);
        m_remaining -= chunk.size();
        if (m_chunkIntervalMs > 0 && m_remaining > 0) {
            m_waiting = true;
            QTimer::singleShot(m_chunkIntervalMs, this, [this] {
                m_waiting = false;
                pump();
            });
            return;
        }
    }
    if (m_remaining == 0) {
        if (m_dropAfterBody)
            m_socket->disconnectFromHost(); // flushes what is queued, then closes
        finish();
    }
}

void FakeStreamer::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_body.reset();
    deleteLater();
}
