/*
 * Keeps one image of the drawings of a layer's nodes and repaints as little of it as it can.
 * validate walks the nodes, compares them with what was recorded at the last drawing, and replays
 * either the dirty region or everything. A progressive repaint builds a second image instead:
 * beginProgressive, then sliceStarting and addReady for each slice, then endProgressive, after
 * which poll or settle swaps the result in. Until that swap the old front image stays on show and
 * validate does nothing. Records carry a generation, so those made for an earlier image are not
 * taken for the present one.
 */
#include "mapcore/render/LayerImage.h"

#include "mapcore/render/DrawingSurface.h"
#include "mapcore/render/SurfaceLookup.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QThreadPool>

#include <QtMath>

#include <algorithm>
#include <atomic>
#include <latch>
#include <limits>

namespace {
// Most entries share one transform: the painter is told only when it changes.
void setTransformOnChange(QPainter& painter, const QTransform& t, QTransform& current, bool& first)
{
    if (first || t != current) {
        painter.setWorldTransform(t);
        current = t;
        first = false;
    }
}

// Dirty rectangles beyond this count are not worth replaying one by one.
constexpr int kMaxDirtyRects = 64;

// 0 until set: the pool's threads, up to MAX_BANDS.
std::atomic<int> s_bandLimit{0};

// Such a child shares its parent's coordinates, so the walk can reuse the parent's transform and
// skip itemTransform.
bool plainChild(const QGraphicsItem* child)
{
    return child->pos().isNull() && child->transform().isIdentity() && child->rotation() == 0 &&
           child->scale() == 1;
}
}

LayerImage::LayerImage(QGraphicsItem* layer) : m_layer(layer) {}

int LayerImage::bandLimit()
{
    const int set = s_bandLimit.load(std::memory_order_relaxed);
    if (set > 0)
        return set;
    return std::clamp(QThreadPool::globalInstance()->maxThreadCount(), 1, MAX_BANDS);
}

void LayerImage::setBandLimit(int bands)
{
    // Zero or a negative number brings back the automatic choice based on the pool.
    s_bandLimit.store(std::max(0, bands), std::memory_order_relaxed);
}

// Nothing is drawn here. The front image keeps its own rectangle and frame, so paint can go on
// showing it, rescaled, until a new one is ready.
void LayerImage::setTarget(const QRectF& rect, const Frame& frame)
{
    if (rect == m_rect && frame == m_frame)
        return;
    m_rect = rect;
    m_frame = frame;
    // A repaint under way was for another view; the next one replaces it.
    abandonProgressive();
    // Needed even when the view returns to that of the front image: an abandoned repaint has
    // already recorded nodes as drawn that only its dropped image held.
    m_fullReplay = true;
}

void LayerImage::abandonProgressive()
{
    if (!m_progressive && !m_finishing)
        return;
    m_progressive = false;
    m_finishing = false;
    QImage dropped = m_painter.cancel();
    // The cancelled image is kept as memory for the next repaint unless a spare is already there.
    if (m_spare.isNull())
        m_spare = std::move(dropped);
    m_plan.clear();
    m_ready.clear();
    m_gone.clear();
}

// Adds a node before its children, and the children in the stacking order childItems gives, so the
// list can be replayed from first to last. A hidden node leaves out its whole subtree.
void LayerImage::collectFrom(QGraphicsItem* item, const QTransform& toLayer, QList<Entry>& out, int& selfDrawing)
{
    if (!item->isVisible())
        return;
    const DrawingSurface* surface = SurfaceLookup::of(item);
    // Counts nodes that paint themselves, which this image cannot show; hasSelfDrawingNodes
    // reports on them.
    if (!surface && !(item->flags() & QGraphicsItem::ItemHasNoContents))
        ++selfDrawing;
    if (surface) {
        // The image draws it; the node keeps its shape for pointer input and hit tests.
        if (!(item->flags() & QGraphicsItem::ItemHasNoContents))
            item->setFlag(QGraphicsItem::ItemHasNoContents, true);
        const QRectF local = surface->boundingRect();
        // An empty surface is listed too, so that it gets a record; replaying skips it.
        out.append(Entry{item, surface, toLayer, local.isEmpty() ? QRectF() : toLayer.mapRect(local)});
    }
    const QList<QGraphicsItem*> children = item->childItems();
    for (QGraphicsItem* child : children)
        collectFrom(child, plainChild(child) ? toLayer : child->itemTransform(item) * toLayer, out, selfDrawing);
}

// Puts the content node's children in the place of the content node: [a, content, b] with content
// holding [x, y] gives [a, x, y, b].
QList<QGraphicsItem*> LayerImage::layerChildren() const
{
    QList<QGraphicsItem*> children = m_layer->childItems();
    if (!m_content)
        return children;
    const qsizetype at = children.indexOf(m_content);
    if (at < 0)
        return children;
    const QList<QGraphicsItem*> held = m_content->childItems();
    if (children.size() == 1)
        return held;
    QList<QGraphicsItem*> all;
    all.reserve(children.size() - 1 + held.size());
    all.append(children.first(at));
    all.append(held);
    all.append(children.sliced(at + 1));
    return all;
}

void LayerImage::collect(QGraphicsItem* root, QList<Entry>& out)
{
    // The content node lies at the layer's origin: its children are placed as the layer's own.
    const bool plainContent = m_content && m_content->isVisible() && plainChild(m_content);
    // Null or the layer itself collects the whole layer; another root collects just its own
    // subtree. New entries are appended, and m_selfDrawing is added to, not reset.
    if (!root || root == m_layer) {
        const QList<QGraphicsItem*> children = plainContent ? layerChildren() : m_layer->childItems();
        for (QGraphicsItem* child : children)
            collectFrom(child, plainChild(child) ? QTransform() : child->itemTransform(m_layer), out, m_selfDrawing);
        return;
    }
    const QGraphicsItem* parent = root->parentItem();
    // When the content node is itself moved or scaled, its children do not count as direct, and
    // itemTransform brings in its placement.
    const bool direct = parent == m_layer || (parent && parent == m_content && plainContent);
    collectFrom(root, direct && plainChild(root) ? QTransform() : root->itemTransform(m_layer), out, m_selfDrawing);
}

QImage LayerImage::blankImage(QImage reuse) const
{
    // Sizes are rounded up so that a partly covered last row or column is kept: 300.2 becomes 301.
    // The minimum of 1 avoids a null image.
    const QSize size(std::max(1, qCeil(m_rect.width())), std::max(1, qCeil(m_rect.height())));
    if (reuse.size() != size || reuse.format() != QImage::Format_ARGB32_Premultiplied)
        reuse = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // Needed in both cases: a new image is uninitialised and a reused one still holds its old
    // drawing.
    reuse.fill(Qt::transparent);
    return reuse;
}

// Without a clip the target must already be blank and everything is drawn. With one, the region is
// erased first and only entries that reach it are drawn again.
void LayerImage::replay(QImage& target, const QRectF& targetRect, const QList<Entry>& entries,
                        const QRegion* clip) const
{
    if (target.isNull())
        return;
    if (!clip && entries.size() >= BANDED_MIN_NODES) {
        // The division keeps each band at least BAND_MIN_ROWS high; a result of 0 or 1 falls
        // through to drawing on this thread.
        const int bands = std::min(bandLimit(), target.height() / BAND_MIN_ROWS);
        if (bands > 1) {
            replayInBands(target, targetRect, entries, bands);
            return;
        }
    }
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF area(QPointF(0, 0), target.size());
    const QTransform toImage = QTransform::fromTranslate(-targetRect.x(), -targetRect.y());
    if (clip) {
        painter.setClipRegion(*clip);
        // Source mode replaces pixels. Transparent painted in SourceOver would change nothing, and
        // the old drawing would show through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : *clip)
            painter.fillRect(r, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const QRect clipBounds = clip ? clip->boundingRect() : QRect();
    QTransform current;
    bool first = true;
    for (const Entry& e : entries) {
        if (e.bounds.isEmpty())
            continue;
        const QRectF inImage = e.bounds.translated(-targetRect.topLeft());
        if (!inImage.intersects(area))
            continue;
        if (clip) {
            // The extra pixel on each side allows for antialiased edges, as the dirty rectangles
            // in validate do.
            const QRect aligned = inImage.toAlignedRect().adjusted(-1, -1, 1, 1);
            // The comparison with the bounding rectangle is cheap and spares most distant entries
            // the test against the region.
            if (!aligned.intersects(clipBounds) || !clip->intersects(aligned))
                continue;
        }
        setTransformOnChange(painter, e.transform * toImage, current, first);
        e.surface->replay(&painter);
    }
}

// Blocks until the bands are done, so it must not be called from the pool itself: if all of the
// pool's threads waited here, no band could start.
void LayerImage::replayInBands(QImage& target, const QRectF& targetRect, const QList<Entry>& entries, int bands)
{
    // Qt's raster engine hands every batch of spans of a fill or a hairline to
    // the global pool and waits for it, unless it already runs on one of the
    // pool's threads: for small shapes that hand-off costs more than the fill.
    // Painted on the pool, each band fills on its own thread, without it.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int width = target.width();
    const int height = target.height();
    const qsizetype stride = target.bytesPerLine();
    const QImage::Format format = target.format();
    // bits() detaches the image if its data is shared. Doing that once, before the tasks start,
    // lets them all write to the same memory.
    uchar* const bits = target.bits();
    const QTransform toImage = QTransform::fromTranslate(-targetRect.x(), -targetRect.y());
    const QPointF origin = targetRect.topLeft();

    // Neighbouring bands share their boundary, so no row is missed or drawn twice: 1000 rows in 3
    // bands split at 0, 333, 666 and 1000.
    auto rowOf = [height, bands](int band) { return int(qint64(height) * band / bands); };
    auto paintBand = [&](int band) {
        const int top = rowOf(band);
        const int bottom = rowOf(band + 1);
        // A view of the whole target, clipped to the band's rows: every band
        // draws in the target's coordinates, and a line that crosses a band's
        // edge is drawn whole and clipped pixel by pixel. (Cut at the edge of
        // its own image, a hairline would be drawn from the cut, a few levels
        // of antialiasing off the line drawn in one piece.)
        QImage view(bits, width, height, stride, format);
        QPainter painter(&view);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The clip keeps bands to separate rows, which is why they can write to one buffer without
        // a lock.
        painter.setClipRect(QRect(0, top, width, bottom - top));
        const QRectF rows(0, top - 1, width, bottom - top + 2);
        QTransform current;
        bool first = true;
        for (const Entry& e : entries) {
            if (e.bounds.isEmpty() || !e.bounds.translated(-origin).intersects(rows))
                continue;
            setTransformOnChange(painter, e.transform * toImage, current, first);
            // An entry that crosses a boundary is replayed by several threads at once, hence the
            // replay that shares no cache.
            e.surface->replayDetached(&painter);
        }
    };

    std::latch done(bands);
    for (int band = 0; band < bands; ++band)
        pool->start([&paintBand, &done, band] {
            paintBand(band);
            // Counted after paintBand returns, when its painter has ended. The tasks refer to
            // locals of this function, so it must not return before the count reaches zero.
            done.count_down();
        });
    done.wait();
}

// The pass marks the node as met in the current walk; the generation ties the record to the image
// it was drawn into.
void LayerImage::remember(const Entry& entry, qsizetype order)
{
    Record& r = m_records[entry.item];
    r.version = entry.surface->version();
    r.bounds = entry.bounds;
    r.transform = entry.transform;
    r.order = order;
    r.pass = m_pass;
    r.generation = m_generation;
}

void LayerImage::validate()
{
    if (m_progressive || m_finishing || !m_frame.valid || m_rect.isEmpty())
        return;
    // A front image that is missing or was made for another view has no pixels that could be kept.
    if (m_front.isNull() || m_frontRect != m_rect || !(m_frontFrame == m_frame))
        m_fullReplay = true;

    ++m_pass;
    ++m_walks;
    m_selfDrawing = 0;
    QList<Entry> entries;
    entries.reserve(m_records.size() + 16);
    collect(nullptr, entries);

    const QPointF origin = m_rect.topLeft();
    const double imageArea = m_rect.width() * m_rect.height();
    QList<QRect> dirty;
    double dirtyArea = 0;
    bool tooMuch = m_fullReplay;
    // Collects rectangles in image pixels until there are too many or their summed area passes the
    // allowed share. Overlaps count twice in that sum, so it can only overstate the area. Once
    // over the limit, marking stops, as everything will be replayed.
    auto markDirty = [&](const QRectF& r) {
        if (tooMuch || r.isEmpty())
            return;
        const QRect aligned = r.translated(-origin).toAlignedRect().adjusted(-1, -1, 1, 1);
        dirty.append(aligned);
        dirtyArea += double(aligned.width()) * aligned.height();
        if (dirty.size() > kMaxDirtyRects || dirtyArea > FULL_REPLAY_SHARE * imageArea)
            tooMuch = true;
    };

    // Finds changes of stacking by comparing old positions. If c moves below a and b, the walk
    // meets old orders 2, 0 and 1; a and b are under the highest so far and are marked, which
    // redraws c beneath them wherever they overlap.
    qsizetype highestOrder = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        auto it = m_records.find(e.item);
        if (it == m_records.end() || it->generation != m_generation) {
            markDirty(e.bounds);
        } else {
            const Record& r = *it;
            if (r.version != e.surface->version() || r.bounds != e.bounds || r.transform != e.transform) {
                // The old place has to be erased and the new one drawn.
                markDirty(r.bounds);
                markDirty(e.bounds);
            } else if (r.order < highestOrder) {
                // Now above a node it used to lie under.
                markDirty(e.bounds);
            }
            highestOrder = std::max(highestOrder, r.order);
        }
        // Overwrites the record, so it must follow the comparison above.
        remember(e, i);
    }
    for (auto it = m_records.begin(); it != m_records.end();) {
        // A node not met in this pass was hidden, removed or deleted. Only its record is used
        // here, never the node, and its old area is marked so that it disappears from the image.
        if (it->pass != m_pass) {
            if (it->generation == m_generation)
                markDirty(it->bounds);
            it = m_records.erase(it);
        } else {
            ++it;
        }
    }

    m_changed = false;
    // From here on the image counts as holding all drawing up to this version.
    m_seenVersion = DrawingSurface::latestVersion();
    if (tooMuch) {
        m_front = blankImage(std::move(m_front));
        m_frontRect = m_rect;
        m_frontFrame = m_frame;
        replay(m_front, m_frontRect, entries, nullptr);
        m_fullReplay = false;
        ++m_fullReplays;
    } else if (!dirty.isEmpty()) {
        QRegion region;
        for (const QRect& r : dirty)
            region += r;
        // Changes that lie wholly outside the image leave an empty region, and nothing is
        // replayed.
        region &= QRect(QPoint(0, 0), m_front.size());
        if (!region.isEmpty()) {
            replay(m_front, m_frontRect, entries, &region);
            ++m_partialReplays;
        }
    }
}

// Gives no value when the count of the last walk may be out of date, which a change to any surface
// anywhere is enough to cause.
std::optional<bool> LayerImage::hasSelfDrawingNodes() const
{
    if (m_progressive || m_finishing || m_changed || m_seenVersion != DrawingSurface::latestVersion())
        return std::nullopt;
    return m_selfDrawing > 0;
}

// The version is common to all surfaces, so with `anySurface` a change in another layer also leads
// to a walk, which then replays nothing if this layer is unchanged.
void LayerImage::validateIfChanged(bool anySurface)
{
    if (m_progressive || m_finishing)
        return;
    if (m_changed || m_fullReplay || m_front.isNull() || m_frontRect != m_rect || !(m_frontFrame == m_frame) ||
        (anySurface && m_seenVersion != DrawingSurface::latestVersion()))
        validate();
}

void LayerImage::beginProgressive(const QList<QGraphicsItem*>& plan)
{
    // With no usable view nothing starts; the slice calls then return at once and endProgressive
    // falls back on validate.
    if (!m_frame.valid || m_rect.isEmpty())
        return;
    abandonProgressive();
    m_progressive = true;
    m_painter.start(blankImage(std::move(m_spare)), [this] { poll(); });
    m_spare = QImage();
    // Turns existing records stale, because the new image is blank and holds none of those nodes
    // yet.
    ++m_generation;
    m_selfDrawing = 0;
    m_backOrder = 0;
    m_cursor = 0;
    m_ready.clear();
    m_gone.clear();
    // Replayed in stacking order, whatever the order they are painted in: every
    // child of the layer, those outside the plan ready at once, then the planned
    // nodes that are not its children.
    m_plan = layerChildren();
    // Most often the plan is every child, in order: nothing to look up.
    if (plan != m_plan) {
        // With children [a, b, c] and a plan of [b, x], a and c are ready at once and the order
        // becomes [a, b, c, x].
        const QSet<QGraphicsItem*> planned(plan.begin(), plan.end());
        const QSet<QGraphicsItem*> children(m_plan.begin(), m_plan.end());
        for (QGraphicsItem* child : std::as_const(m_plan))
            if (!planned.contains(child))
                m_ready.insert(child);
        for (QGraphicsItem* item : plan)
            if (!children.contains(item))
                m_plan.append(item);
    }
    // Everything is handed over from here on: what was told before is in the new image.
    m_changed = false;
    m_handedVersion = DrawingSurface::latestVersion();
}

// addReady notes the version after each slice. A different one here means something changed
// between slices, perhaps a node already handed over, so the finished image will be validated.
void LayerImage::sliceStarting()
{
    if (m_progressive && DrawingSurface::latestVersion() != m_handedVersion)
        m_changed = true;
}

void LayerImage::forget(const QGraphicsItem* item)
{
    if (!m_progressive)
        return;
    // The plan may still hold this pointer; the mark keeps later steps from following it.
    m_gone.insert(item);
    m_ready.remove(const_cast<QGraphicsItem*>(item));
}

void LayerImage::addReady(const QList<QGraphicsItem*>& items)
{
    if (!m_progressive)
        return;
    for (QGraphicsItem* item : items)
        m_ready.insert(item);
    QList<Entry> entries;
    // Hands over nodes only as far as the stacking order has no gap. With [a, b, c], c being ready
    // first sends nothing; once a and b follow, all three go together.
    while (m_cursor < m_plan.size() && (m_ready.contains(m_plan[m_cursor]) || m_gone.contains(m_plan[m_cursor]))) {
        if (!m_gone.contains(m_plan[m_cursor]))
            collect(m_plan[m_cursor], entries);
        ++m_cursor;
    }
    postToWorker(entries);
    m_handedVersion = DrawingSurface::latestVersion();
}

void LayerImage::postToWorker(const QList<Entry>& entries)
{
    if (entries.isEmpty())
        return;
    const QRectF area(QPointF(0, 0), m_rect.size());
    const QTransform toImage = QTransform::fromTranslate(-m_rect.x(), -m_rect.y());
    BackgroundImagePainter::Batch batch;
    batch.reserve(entries.size());
    for (const Entry& e : entries) {
        if (e.bounds.isEmpty() || !e.bounds.translated(-m_rect.topLeft()).intersects(area))
            continue;
        BackgroundImagePainter::Item item;
        item.transform = e.transform * toImage;
        // The parts are detached copies, so the surfaces may change again while the batch is being
        // drawn.
        e.surface->appendDetachedParts(item.parts);
        if (!item.parts.isEmpty())
            batch.append(std::move(item));
    }
    m_painter.post(std::move(batch));
    ++m_pass;
    // Entries skipped as invisible or out of view are recorded as well, or the next validate would
    // take them for new. The order runs on across slices, matching the positions validate assigns.
    for (const Entry& e : entries)
        remember(e, m_backOrder++);
}

void LayerImage::endProgressive()
{
    if (!m_progressive) {
        if (!m_finishing)
            validate();
        return;
    }
    QList<Entry> entries;
    // The rest of the plan is handed over whether or not it was reported ready; only forgotten
    // nodes are left out.
    for (; m_cursor < m_plan.size(); ++m_cursor)
        if (!m_gone.contains(m_plan[m_cursor]))
            collect(m_plan[m_cursor], entries);
    postToWorker(entries);
    m_handedVersion = DrawingSurface::latestVersion();
    m_progressive = false;
    // Set before finish() because poll ignores the painter until this flag is up.
    m_finishing = true;
    m_plan.clear();
    m_ready.clear();
    m_gone.clear();
    m_painter.finish();
}

void LayerImage::poll()
{
    if (m_finishing && m_painter.isFinished())
        showFinished(m_painter.take());
}

// Takes the result without first asking whether it is finished, as poll does. showFinished lowers
// the flag, so a later poll finds nothing to do.
void LayerImage::settle()
{
    if (m_finishing)
        showFinished(m_painter.take());
}

void LayerImage::showFinished(QImage image)
{
    // Must come first, since validate returns at once while the flag is set.
    m_finishing = false;
    m_spare = std::move(m_front);
    m_front = std::move(image);
    // The target is still the one the image was started for: setTarget abandons the repaint when
    // it changes.
    m_frontRect = m_rect;
    m_frontFrame = m_frame;
    m_fullReplay = false;
    ++m_fullReplays;
    // Every node was handed over: only what changed since is looked for.
    if (m_changed || DrawingSurface::latestVersion() != m_handedVersion)
        validate();
    else
        m_seenVersion = m_handedVersion;
    // Told last, when the front image already includes late changes.
    if (m_shownListener)
        m_shownListener();
}

void LayerImage::paint(QPainter* painter, const Frame& current) const
{
    if (m_front.isNull())
        return;
    // Without two known frames there is nothing to convert between, and a zoom of 0 would be a
    // divisor below.
    if (!current.valid || !m_frontFrame.valid || current == m_frontFrame || current.zoom == 0) {
        painter->drawImage(m_frontRect.topLeft(), m_front);
        return;
    }
    // Drawn for another view: placed where its map points now lie.
    const double s = m_frontFrame.zoom / current.zoom;
    // A layer x stands for map position west + x * zoom. Going from zoom 2, west 100 to zoom 1,
    // west 90 gives s = 2 and dx = 10: x = 5, map position 110, moves to 2 * 5 + 10 = 20. The y
    // offset is reversed because north decreases downwards.
    const double dx = (m_frontFrame.west - current.west) / current.zoom;
    const double dy = (current.north - m_frontFrame.north) / current.zoom;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setTransform(QTransform(s, 0, 0, s, dx, dy), true);
    painter->drawImage(m_frontRect.topLeft(), m_front);
    painter->restore();
}
