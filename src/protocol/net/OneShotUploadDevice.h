#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

// A request body that can be read once, front to back, and never rewound: a
// head, optionally the content of a file, a tail. Posted with its length
// announced and without buffering, it stops the network layer from sending a
// second copy on its own when the server drops the connection after reading
// it: the exchange fails instead.
class OneShotUploadDevice : public QIODevice {
    Q_OBJECT
public:
    explicit OneShotUploadDevice(QByteArray data, QObject* parent = nullptr);
    // `content` is read as it is sent; it must be open.
    OneShotUploadDevice(QByteArray head, std::unique_ptr<QIODevice> content, QByteArray tail,
                        QObject* parent = nullptr);
    ~OneShotUploadDevice() override;

    // The whole body: the request's Content-Length.
    qint64 totalSize() const { return m_total; }
    // Bytes handed to the exchange so far.
    qint64 bytesRead() const { return m_consumed; }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;
    void close() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 remaining() const { return m_total - m_consumed; }

    QByteArray m_head;
    std::unique_ptr<QIODevice> m_content;
    QByteArray m_tail;
    qint64 m_contentSize = 0;
    qint64 m_total = 0;
    qint64 m_consumed = 0;
};
