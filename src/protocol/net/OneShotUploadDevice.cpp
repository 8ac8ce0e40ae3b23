/*
 * Serves a request body as one forward-only stream, joining head, file content and tail on demand.
 * The sizes are fixed in the constructor, and m_consumed is the single position over the three
 * parts: readData advances it, while bytesAvailable and atEnd derive from it through remaining.
 */
#include "protocol/net/OneShotUploadDevice.h"

#include <cstring>
#include <utility>

OneShotUploadDevice::OneShotUploadDevice(QByteArray data, QObject* parent)
    : OneShotUploadDevice(std::move(data), nullptr, QByteArray(), parent)
{
}

OneShotUploadDevice::OneShotUploadDevice(QByteArray head, std::unique_ptr<QIODevice> content, QByteArray tail,
                                         QObject* parent)
    : QIODevice(parent), m_head(std::move(head)), m_content(std::move(content)), m_tail(std::move(tail))
{
    m_contentSize = m_content && m_content->isOpen() ? m_content->size() : 0;
    m_total = m_head.size() + m_contentSize + m_tail.size();
    open(QIODevice::ReadOnly);
}

OneShotUploadDevice::~OneShotUploadDevice() = default;

qint64 OneShotUploadDevice::bytesAvailable() const
{
    // QIODevice may have pulled bytes into its own buffer; m_consumed counts those already, so
    // they are added back here.
    return remaining() + QIODevice::bytesAvailable();
}

bool OneShotUploadDevice::atEnd() const
{
    return remaining() <= 0 && QIODevice::bytesAvailable() == 0;
}

void OneShotUploadDevice::close()
{
    if (m_content)
        m_content->close();
    QIODevice::close();
}

qint64 OneShotUploadDevice::readData(char* data, qint64 maxSize)
{
    if (remaining() <= 0)
        return -1;
    qint64 done = 0;
    // With a head of 10, content of 100, a tail of 5 and full reads of 50, the third read takes 10
    // content bytes and the tail, 15 in all; the next returns -1.
    const auto copy = [&](const QByteArray& part, qint64 partStart) {
        const qint64 offset = m_consumed - partStart;
        if (offset < 0 || offset >= part.size() || done >= maxSize)
            return;
        const qint64 count = qMin(part.size() - offset, maxSize - done);
        std::memcpy(data + done, part.constData() + offset, size_t(count));
        done += count;
        m_consumed += count;
    };
    copy(m_head, 0);
    if (done < maxSize && m_consumed < m_head.size() + m_contentSize) {
        // Capped at the size measured at construction, so a file that grows meanwhile cannot push
        // the body past its announced length.
        const qint64 wanted = qMin(maxSize - done, m_head.size() + m_contentSize - m_consumed);
        const qint64 got = m_content ? m_content->read(data + done, wanted) : -1;
        if (got <= 0) {
            // The file shrank under us: a shorter body than announced would be worse than none.
            setErrorString(m_content ? m_content->errorString() : QStringLiteral("no content"));
            return done > 0 ? done : -1;
        }
        done += got;
        m_consumed += got;
    }
    copy(m_tail, m_head.size() + m_contentSize);
    return done;
}
