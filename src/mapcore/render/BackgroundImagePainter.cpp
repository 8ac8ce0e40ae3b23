#include "mapcore/render/BackgroundImagePainter.h"

#include <QObject>
#include <QPainter>
#include <QThreadPool>

namespace {
// The shared pool: Qt's raster engine spreads the spans of every fill over the
// pool's threads and waits for them, unless it already runs on one of them,
// and for small shapes that costs more than the fill. Each painter still
// paints its batches one after the other.
QThreadPool* paintPool()
{
    return QThreadPool::globalInstance();
}
}

BackgroundImagePainter::BackgroundImagePainter() : m_notifier(std::make_unique<QObject>()) {}

BackgroundImagePainter::~BackgroundImagePainter()
{
    cancel();
}

void BackgroundImagePainter::start(QImage image, std::function<void()> finished)
{
    cancel();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_image = std::move(image);
    m_finished = std::move(finished);
    m_started = true;
    m_closed = false;
    m_cancelled = false;
}

void BackgroundImagePainter::post(Batch batch)
{
    if (batch.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started || m_closed)
        return;
    m_queue.push_back(std::move(batch));
    if (!m_active) {
        m_active = true;
        paintPool()->start([this] { drain(); });
    }
}

void BackgroundImagePainter::finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started || m_closed)
        return;
    m_closed = true;
    if (!m_active) {
        m_active = true;
        paintPool()->start([this] { drain(); });
    }
}

bool BackgroundImagePainter::isStarted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started;
}

bool BackgroundImagePainter::isFinished() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started && m_closed && !m_active && m_queue.empty();
}

QImage BackgroundImagePainter::waitAndTake(std::unique_lock<std::mutex>& lock)
{
    m_idle.wait(lock, [this] { return !m_active; });
    m_queue.clear();
    m_started = false;
    m_closed = false;
    m_cancelled = false;
    m_finished = nullptr;
    return std::exchange(m_image, QImage());
}

QImage BackgroundImagePainter::take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_started)
        return QImage();
    if (!m_closed) {
        m_closed = true;
        if (!m_active) {
            m_active = true;
            paintPool()->start([this] { drain(); });
        }
    }
    return waitAndTake(lock);
}

QImage BackgroundImagePainter::cancel()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_started)
        return QImage();
    m_cancelled = true;
    m_queue.clear();
    return waitAndTake(lock);
}

void BackgroundImagePainter::drain()
{
    for (;;) {
        Batch batch;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_cancelled || m_queue.empty()) {
                if (!m_cancelled && m_closed && m_finished) {
                    // Queued while the lock is held: the notifier cannot go meanwhile.
                    QMetaObject::invokeMethod(m_notifier.get(), m_finished, Qt::QueuedConnection);
                }
                m_active = false;
                m_idle.notify_all();
                return;
            }
            batch = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Only this thread touches the image while batches are queued.
        paintBatch(m_image, batch);
    }
}

void BackgroundImagePainter::paintBatch(QImage& target, const Batch& batch)
{
    if (target.isNull())
        return;
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const Item& item : batch) {
        painter.setWorldTransform(item.transform);
        DrawingSurface::replayParts(&painter, item.parts);
    }
}
