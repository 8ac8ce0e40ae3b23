#pragma once

#include "mapcore/render/BackgroundImagePainter.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QRegion>
#include <QSet>
#include <QTransform>

#include <functional>
#include <optional>

class DrawingSurface;
class QGraphicsItem;
class QPainter;

// The image a vector layer paints from: the drawing surfaces of every node under
// the layer, replayed in stacking order into one bitmap. Moving the layer moves
// the bitmap; only what changed is replayed again, found by comparing each
// surface's version, visibility, place and stacking order with what the image holds.
// A progressive repaint builds a second image slice by slice while the first
// stays on screen, placed for the current view, and replaces it when done; its
// slices are painted on a worker thread (the GUI thread only hands over a copy
// of their drawing), and the new image replaces the shown one on a later turn
// of the event loop, or as soon as it is asked for.
class LayerImage {
public:
    // Where an image was drawn: the view's west and north edges and its units per
    // pixel, so that it can be placed in a later view.
    struct Frame {
        double west = 0;
        double north = 0;
        double zoom = 0;
        bool valid = false;

        bool operator==(const Frame& o) const
        {
            return valid == o.valid && west == o.west && north == o.north && zoom == o.zoom;
        }
    };

    // Above this share of the image changed, everything is replayed at once.
    static constexpr double FULL_REPLAY_SHARE = 0.4;
    // A full replay of at least this many nodes is painted in horizontal bands
    // on the shared thread pool, each band no lower than BAND_MIN_ROWS.
    static constexpr int BANDED_MIN_NODES = 64;
    static constexpr int BAND_MIN_ROWS = 32;
    static constexpr int MAX_BANDS = 8;

    // How many bands a full replay may be split into, at most (1: painted on the
    // calling thread). By default the pool's threads, up to MAX_BANDS.
    static int bandLimit();
    static void setBandLimit(int bands);

    explicit LayerImage(QGraphicsItem* layer);

    // A child of the layer, at its origin, whose own children are taken as the
    // layer's, in its place among them (the node the features are held under).
    void setContentNode(QGraphicsItem* node) { m_content = node; }

    // The area of the layer the image covers (layer coordinates) and the view it is drawn for.
    void setTarget(const QRectF& rect, const Frame& frame);
    const QRectF& rect() const { return m_rect; }
    const Frame& frame() const { return m_frame; }

    // Brings the image up to date with the surfaces (nothing while a progressive
    // repaint is under way), comparing every node with what the image holds.
    void validate();
    void invalidate() { m_fullReplay = true; }
    // The owner tells of a change under the layer (a paint, a node added or removed).
    void noteChange() { m_changed = true; }
    // Validates only after a change was told or, with `anySurface`, after any
    // drawing surface changed, was freed, or any node was shown or hidden since
    // the image was last brought up to date: an unchanged layer is not walked.
    void validateIfChanged(bool anySurface);

    // A progressive repaint of `plan` (nodes under the layer) for the target
    // last set: they are replayed in stacking order as they are reported ready.
    // Every node under the layer goes into the new image, those outside the plan
    // as they are when their turn comes.
    void beginProgressive(const QList<QGraphicsItem*>& plan);
    // A slice is about to be painted: whatever changed since the last one was
    // handed over is looked for when the image is shown.
    void sliceStarting();
    void addReady(const QList<QGraphicsItem*>& items);
    void endProgressive();
    bool isProgressive() const { return m_progressive; }
    // The plan is closed and the worker still paints its last slices.
    bool isFinishing() const { return m_finishing; }
    // Shows the finished image if the worker is done, without waiting.
    void poll();
    // Waits for the worker and shows the finished image.
    void settle();
    // Called once a progressive image is shown (on the GUI thread).
    void setShownListener(std::function<void()> listener) { m_shownListener = std::move(listener); }
    // The node left the layer: a progressive repaint under way passes over it.
    void forget(const QGraphicsItem* item);

    // Paints the image shown, placed for the view `current`.
    void paint(QPainter* painter, const Frame& current) const;

    // The image shown and where it lies in the layer, once a finishing repaint is shown.
    const QImage& image() const { return settled().m_front; }
    QRectF shownRect() const { return settled().m_frontRect; }
    Frame shownFrame() const { return settled().m_frontFrame; }
    // Counts of replays, for tests and benchmarks.
    int fullReplays() const { return m_fullReplays; }
    int partialReplays() const { return m_partialReplays; }
    // How many times every node was compared with the image.
    int walks() const { return m_walks; }
    // Whether a visible node under the layer paints itself (a text, not a
    // surface), known without a walk while the image is up to date.
    std::optional<bool> hasSelfDrawingNodes() const;

private:
    struct Record {
        quint64 version = 0;
        QRectF bounds;
        QTransform transform;
        qsizetype order = 0;
        quint64 pass = 0;
        quint64 generation = 0;
    };
    struct Entry {
        QGraphicsItem* item;
        const DrawingSurface* surface;
        QTransform transform;
        QRectF bounds;
    };

    // The layer's children in stacking order, the content node's in its place.
    QList<QGraphicsItem*> layerChildren() const;
    // The visible surface owners under `root` (the layer when none), in stacking order.
    void collect(QGraphicsItem* root, QList<Entry>& out);
    // Also counts in `selfDrawing` the visible nodes that paint themselves (not surfaces).
    static void collectFrom(QGraphicsItem* item, const QTransform& toLayer, QList<Entry>& out, int& selfDrawing);
    void replay(QImage& target, const QRectF& targetRect, const QList<Entry>& entries, const QRegion* clip) const;
    // The whole of `target` painted in `bands` horizontal bands at once, one
    // painter each on its own rows, on the threads of the shared pool.
    static void replayInBands(QImage& target, const QRectF& targetRect, const QList<Entry>& entries, int bands);
    void remember(const Entry& entry, qsizetype order);
    // The entries handed to the worker, remembered as drawn.
    void postToWorker(const QList<Entry>& entries);
    void abandonProgressive();
    void showFinished(QImage image);
    const LayerImage& settled() const
    {
        // Never a const object: the layer owns it.
        const_cast<LayerImage*>(this)->settle();
        return *this;
    }
    // A transparent image of the target's size, reusing `reuse` when it fits.
    QImage blankImage(QImage reuse = QImage()) const;

    QGraphicsItem* m_layer;
    QGraphicsItem* m_content = nullptr;
    QRectF m_rect;
    Frame m_frame;

    QImage m_front;
    QRectF m_frontRect;
    Frame m_frontFrame;
    bool m_fullReplay = true;

    QHash<const QGraphicsItem*, Record> m_records;
    quint64 m_pass = 0;
    quint64 m_generation = 1;

    bool m_progressive = false;
    bool m_finishing = false;
    BackgroundImagePainter m_painter;
    std::function<void()> m_shownListener;
    // The image a progressive repaint replaced, kept to draw the next one into.
    QImage m_spare;
    QList<QGraphicsItem*> m_plan;
    qsizetype m_cursor = 0;
    QSet<QGraphicsItem*> m_ready;
    QSet<const QGraphicsItem*> m_gone;
    qsizetype m_backOrder = 0;

    int m_fullReplays = 0;
    int m_partialReplays = 0;
    int m_walks = 0;

    // A change was told since the image was last brought up to date.
    bool m_changed = true;
    // The latest surface version when the image was last brought up to date,
    // and when a progressive repaint last handed its nodes over.
    quint64 m_seenVersion = 0;
    quint64 m_handedVersion = 0;
    // The nodes that paint themselves, seen by the last walk or hand-over.
    int m_selfDrawing = 0;
};
