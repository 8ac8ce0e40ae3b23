/*
 * Tests two nodes for shared pixels in stages. Their scene bounds, subtrees included, are
 * intersected and cut by clipping ancestors; the remaining area is then scanned in tiles, each
 * node drawn into a mask of its own. The boolean test stops at the first pixel covered in both
 * masks, while the rectangle test scans on and converts the pixel bounds back to scene
 * coordinates. The tile limit and the record of the largest mask are static, shared by all calls.
 */
#include "mapcore/render/HitTest.h"

#include "mapcore/render/DrawingSurface.h"
#include "mapcore/render/SurfaceLookup.h"
#include "protocol/log/DebugLogger.h"

#include <QGraphicsItem>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <optional>

namespace {
void unite(const QGraphicsItem* item, QRectF& bounds)
{
    // A hidden node ends the walk here, its descendants included.
    if (!item->isVisible())
        return;
    const QRectF own = item->sceneBoundingRect();
    // A node with no area adds nothing, so a bare container at the scene origin does not stretch
    // the result; its children are still visited.
    if (!own.isEmpty())
        bounds = bounds.isEmpty() ? own : bounds.united(own);
    for (const QGraphicsItem* child : item->childItems())
        unite(child, bounds);
}

// Draws the node and its visible descendants, every drawn pixel opaque.
void drawMask(QPainter& painter, QGraphicsItem* item, const QTransform& base)
{
    if (!item->isVisible())
        return;
    // Transforms apply from left to right: node to scene, then scene to mask pixels.
    painter.setWorldTransform(item->sceneTransform() * base);
    // The surface is looked for before the flag because LayerImage sets ItemHasNoContents on nodes
    // whose surface it draws. Testing the flag first would leave those nodes out of the mask.
    if (const DrawingSurface* surface = SurfaceLookup::of(item)) {
        surface->replay(&painter, DrawingSurface::ReplayMode::Mask);
    } else if (!(item->flags() & QGraphicsItem::ItemHasNoContents)) {
        QStyleOptionGraphicsItem option;
        option.exposedRect = item->boundingRect();
        item->paint(&painter, &option, nullptr);
    }
    for (QGraphicsItem* child : item->childItems())
        drawMask(painter, child, base);
}

QSize& largest()
{
    static QSize size;
    return size;
}

int& maxSide()
{
    static int side = HitTest::MAX_MASK_SIDE;
    return side;
}

QImage mask(QGraphicsItem* item, const QSize& size, const QTransform& base)
{
    // Width and height grow separately: masks of 100x20 and 30x80 are remembered as 100x80.
    largest() = largest().expandedTo(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and stray alpha values would count as drawn pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Smoothed edges count as drawn, so that a hairline through the bitmap always
    // leaves pixels, wherever it falls between pixel centres.
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawMask(painter, item, base);
    return image;
}
}

void HitTest::setMaxMaskSide(int side)
{
    // The limit is the step of the tile loops in sharedPixels, which would not advance with 0.
    maxSide() = std::max(1, side);
}

QSize HitTest::largestMaskSize()
{
    return largest();
}

void HitTest::resetLargestMaskSize()
{
    largest() = QSize();
}

QRectF HitTest::sceneBounds(const QGraphicsItem* node)
{
    QRectF bounds;
    if (node)
        unite(node, bounds);
    return bounds;
}

QRectF HitTest::intersectionRectangle(QGraphicsItem* first, QGraphicsItem* second)
{
    if (!first || !second || !first->scene() || first->scene() != second->scene())
        return QRectF();
    const QRectF a = sceneBounds(first);
    const QRectF b = sceneBounds(second);
    if (a.isEmpty() || b.isEmpty() || !a.intersects(b))
        return QRectF();
    // Bounds (0,0) 10x10 and (6,4) 10x10 give x 6, y 4, width min(4, 10) = 4 and height min(6, 10)
    // = 6.
    const double x = std::max(a.x(), b.x());
    const double y = std::max(a.y(), b.y());
    const double w = std::min(a.x() + a.width() - x, b.x() + b.width() - x);
    const double h = std::min(a.y() + a.height() - y, b.y() + b.height() - y);
    return QRectF(x, y, w, h);
}

QTransform HitTest::getDrawMatrix(const QGraphicsItem* node, const QRectF& rect, double accuracy)
{
    // The corner of `rect` lands on pixel (0,0) before scaling: with `rect` at (100,50) and
    // accuracy 2, scene point (103,54) falls on (6,8).
    QTransform t = node->sceneTransform() * QTransform::fromTranslate(-rect.x(), -rect.y());
    if (accuracy != 1)
        t *= QTransform::fromScale(accuracy, accuracy);
    return t;
}

// A default rectangle means nothing could be tested. A rectangle of size zero at the corner of the
// tested area means the masks were compared and share no pixel.
QRectF HitTest::complexIntersectionRectangle(QGraphicsItem* first, QGraphicsItem* second, double accuracy)
{
    const std::optional<QRectF> r = testedArea(first, second, accuracy);
    if (!r)
        return QRectF();
    const std::optional<QRect> found = sharedPixels(first, second, *r, accuracy, false);
    if (!found)
        return QRectF();
    if (found->isEmpty())
        return QRectF(r->x(), r->y(), 0, 0);
    // With accuracy 2 and the area at (100,50), shared pixels at (4,6) of size 2x4 become (102,53)
    // of size 1x2 in the scene.
    QRectF rect(*found);
    if (accuracy != 1)
        rect = QRectF(rect.x() / accuracy, rect.y() / accuracy, rect.width() / accuracy, rect.height() / accuracy);
    return rect.translated(r->x(), r->y());
}

bool HitTest::complexHitTestObject(QGraphicsItem* first, QGraphicsItem* second, double accuracy)
{
    const std::optional<QRectF> r = testedArea(first, second, accuracy);
    if (!r)
        return false;
    const std::optional<QRect> found = sharedPixels(first, second, *r, accuracy, true);
    return found && !found->isEmpty();
}

std::optional<QRectF> HitTest::testedArea(QGraphicsItem* first, QGraphicsItem* second, double accuracy)
{
    // Written as a negation so that NaN, for which comparisons are false, is refused as well.
    if (!(accuracy > 0)) {
        DebugLogger::error(INVALID_ACCURACY + QStringLiteral(" (") + QString::number(INVALID_ACCURACY_NUMBER) +
                               QStringLiteral(")"),
                           "HitTest", "complexIntersectionRectangle");
        return std::nullopt;
    }
    if (!first || !second || !first->isVisible() || !second->isVisible())
        return std::nullopt;
    QRectF r = intersectionRectangle(first, second);
    // What a clipping ancestor (the map widget) cuts off is never drawn: it cannot overlap.
    for (const QGraphicsItem* node : {first, second})
        for (const QGraphicsItem* up = node->parentItem(); up && !r.isEmpty(); up = up->parentItem())
            if (up->flags() & QGraphicsItem::ItemClipsChildrenToShape)
                r = r.intersected(up->sceneBoundingRect());
    // The area must span at least one mask pixel each way: 0.4 wide at accuracy 2 is 0.8 pixel and
    // is not tested. This keeps the truncated size in sharedPixels from being 0.
    if (r.isEmpty() || r.width() * accuracy < 1 || r.height() * accuracy < 1)
        return std::nullopt;
    return r;
}

std::optional<QRect> HitTest::sharedPixels(QGraphicsItem* first, QGraphicsItem* second, const QRectF& r,
                                           double accuracy, bool firstOnly)
{
    const QSize size(static_cast<int>(r.width() * accuracy), static_cast<int>(r.height() * accuracy));
    QTransform base = QTransform::fromTranslate(-r.x(), -r.y());
    if (accuracy != 1)
        base *= QTransform::fromScale(accuracy, accuracy);
    // Mask by mask, so that a large overlap at a fine accuracy costs time, not memory.
    const int side = maxSide();
    // The limits start inverted, so the first shared pixel sets all four; maxX still at -1 means
    // none was found.
    int minX = size.width(), minY = size.height(), maxX = -1, maxY = -1;
    for (int top = 0; top < size.height(); top += side) {
        for (int left = 0; left < size.width(); left += side) {
            // The last tile of a row or column takes what remains: a width of 2500 with a side of
            // 1024 is covered by 1024, 1024 and 452.
            const QSize tile(std::min(side, size.width() - left), std::min(side, size.height() - top));
            // The tile offset comes after the scaling because it is counted in mask pixels.
            const QTransform placed = base * QTransform::fromTranslate(-left, -top);
            const QImage a = mask(first, tile, placed);
            // A null image could not be allocated. That gives no value, which callers can tell
            // from the empty rectangle for no shared pixel.
            if (a.isNull())
                return std::nullopt;
            const QImage b = mask(second, tile, placed);
            if (b.isNull())
                return std::nullopt;
            for (int y = 0; y < tile.height(); ++y) {
                const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
                const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
                for (int x = 0; x < tile.width(); ++x) {
                    if (qAlpha(la[x]) && qAlpha(lb[x])) {
                        // Tile positions are shifted by left and top, so the limits hold across
                        // tiles.
                        minX = std::min(minX, left + x);
                        maxX = std::max(maxX, left + x);
                        minY = std::min(minY, top + y);
                        maxY = std::max(maxY, top + y);
                        if (firstOnly)
                            return QRect(minX, minY, 1, 1);
                    }
                }
            }
        }
    }
    if (maxX < 0)
        return QRect();
    // Both corners are inclusive: (4,6) to (5,9) is 2 wide and 4 high.
    return QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}
