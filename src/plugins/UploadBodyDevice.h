#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

// A request body read once, front to back: a head, the content of a file, a
// tail. It cannot be rewound, so the network layer cannot post it a second
// time on its own when a connection closes after the body went out.
class UploadBodyDevice : public QIODevice {
    Q_OBJECT
public:
    UploadBodyDevice(const QByteArray& head, std::unique_ptr<QIODevice> content, const QByteArray& tail,
                     QObject* parent = nullptr);
    ~UploadBodyDevice() override;

    // Head, content and tail together: the request's Content-Length.
    qint64 totalSize() const { return m_total; }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;
    void close() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    qint64 remaining() const { return m_total - m_consumed; }

    QByteArray m_head;
    std::unique_ptr<QIODevice> m_content;
    QByteArray m_tail;
    qint64 m_contentSize = 0;
    qint64 m_total = 0;
    qint64 m_consumed = 0;
};
