#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

class QIODevice;
class QTcpSocket;

// Writes one HTTP response on a socket: the head at once, the body in chunks as the
// socket drains, optionally paced, optionally cut short and the connection dropped.
// Lives as a child of the socket, so a client that goes away takes it along.
class FakeStreamer : public QObject {
    Q_OBJECT
public:
    FakeStreamer(QTcpSocket *socket, const QByteArray &head, std::unique_ptr<QIODevice> body,
                 qint64 bytesToSend, bool dropAfterBody, qint64 chunkSize, int chunkIntervalMs);
    ~FakeStreamer() override;

    void start(int delayMs);

private:
    void begin();
    void pump();
    void finish();

    QPointer<QTcpSocket> m_socket;
    QByteArray m_head;
    std::unique_ptr<QIODevice> m_body;
    qint64 m_remaining;
    bool m_dropAfterBody;
    qint64 m_chunkSize;
    int m_chunkIntervalMs;
    bool m_waiting = false;
    bool m_finished = false;
};
