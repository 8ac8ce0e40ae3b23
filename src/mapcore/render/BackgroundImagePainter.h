#pragma once

#include "mapcore/render/DrawingSurface.h"

#include <QImage>
#include <QList>
#include <QTransform>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// Paints batches of detached drawing into one image on a worker thread, in the
// order they are posted, so that the GUI thread only records and hands over.
// The GUI thread gets the image back once every batch is painted.
class BackgroundImagePainter {
public:
    struct Item {
        QTransform transform;
        QList<DrawingSurface::Part> parts;
    };
    using Batch = QList<Item>;

    BackgroundImagePainter();
    ~BackgroundImagePainter();
    BackgroundImagePainter(const BackgroundImagePainter&) = delete;
    BackgroundImagePainter& operator=(const BackgroundImagePainter&) = delete;

    // Takes the image to paint into; `finished` runs on the GUI thread, on a
    // later turn of the event loop, once finish() was called and all is painted.
    void start(QImage image, std::function<void()> finished);
    void post(Batch batch);
    // No more batches.
    void finish();
    bool isStarted() const;
    // Every batch painted after finish().
    bool isFinished() const;
    // Waits for the last batch and gives the image back.
    QImage take();
    // Drops the batches not yet painted and gives the image back as it is.
    QImage cancel();

    // Paints one batch (antialiased) into `target`, on whichever thread calls it.
    static void paintBatch(QImage& target, const Batch& batch);

private:
    void drain();
    QImage waitAndTake(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<Batch> m_queue;
    QImage m_image;
    std::function<void()> m_finished;
    bool m_started = false;
    bool m_closed = false;
    bool m_active = false;
    bool m_cancelled = false;
    // Lives on the GUI thread: the finished call is queued to it.
    std::unique_ptr<QObject> m_notifier;
};
