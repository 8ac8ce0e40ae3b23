#pragma once

#include <QByteArray>
#include <QIODevice>

// A request body that can be read once and never rewound. Posted with its
// length announced and without buffering, it stops the network layer from
// sending a second copy of a command on its own when the server drops the
// connection after reading it: the exchange fails instead.
class OneShotUploadDevice : public QIODevice {
    Q_OBJECT
public:
    explicit OneShotUploadDevice(QByteArray data, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;
    // Bytes handed to the exchange so far.
    qint64 bytesRead() const { return m_read; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
};
