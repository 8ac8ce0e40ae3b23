/*
 * Hands out its byte array once, front to back, with m_read marking the position; it opens itself
 * on construction.
 */
#include "protocol/OneShotUploadDevice.h"

#include <cstring>
#include <utility>

OneShotUploadDevice::OneShotUploadDevice(QByteArray data, QObject* parent)
    : QIODevice(parent), m_data(std::move(data))
{
    open(QIODevice::ReadOnly);
}

qint64 OneShotUploadDevice::bytesAvailable() const
{
    return (m_data.size() - m_read) + QIODevice::bytesAvailable();
}

bool OneShotUploadDevice::atEnd() const
{
    return m_read >= m_data.size() && QIODevice::bytesAvailable() == 0;
}

qint64 OneShotUploadDevice::readData(char* data, qint64 maxSize)
{
    const qint64 count = qMin(maxSize, qint64(m_data.size()) - m_read);
    // The end of the data is -1; a zero-length read before the end gives 0.
    if (count <= 0)
        return m_read >= m_data.size() ? -1 : 0;
    std::memcpy(data, m_data.constData() + m_read, size_t(count));
    m_read += count;
    return count;
}
