/*
 * Finds where the drawn pixels of two items meet. The subtree bounds of both are intersected
 * first, which rules out distant pairs cheaply; then each subtree is drawn into its own bitmap
 * covering just that overlap, and the box round the pixels set in both is scaled and shifted back
 * to scene coordinates. Both bitmaps must share one size and base transform, since pixels are
 * compared by position.
 */
#include "mapcore/HitTest.h"

#include "mapcore/DrawingSurface.h"
#include "mapcore/SurfaceLookup.h"
#include "protocol/DebugLogger.h"

#include <QGraphicsItem>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace {
void unite(const QGraphicsItem* item, QRectF& bounds)
{
    // A hidden node drops its whole subtree, as its children are not shown either.
    if (!item->isVisible())
        return;
    const QRectF own = item->sceneBoundingRect();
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
    // Qt applies the left matrix first: item to scene, then scene to bitmap.
    painter.setWorldTransform(item->sceneTransform() * base);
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

QImage mask(QGraphicsItem* item, const QSize& size, const QTransform& base)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Smoothed edges count as drawn, so that a hairline through the bitmap always
    // leaves pixels, wherever it falls between pixel centres.
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawMask(painter, item, base);
    return image;
}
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
    // With spans 0 to 10 and 6 to 20, x is 6 and w is min(4, 14) = 4.
    const double x = std::max(a.x(), b.x());
    const double y = std::max(a.y(), b.y());
    const double w = std::min(a.x() + a.width() - x, b.x() + b.width() - x);
    const double h = std::min(a.y() + a.height() - y, b.y() + b.height() - y);
    return QRectF(x, y, w, h);
}

QTransform HitTest::getDrawMatrix(const QGraphicsItem* node, const QRectF& rect, double accuracy)
{
    QTransform t = node->sceneTransform() * QTransform::fromTranslate(-rect.x(), -rect.y());
    if (accuracy != 1)
        t *= QTransform::fromScale(accuracy, accuracy);
    return t;
}

QRectF HitTest::complexIntersectionRectangle(QGraphicsItem* first, QGraphicsItem* second, double accuracy)
{
    // Written as a negation so that NaN is refused along with 0 and negatives.
    if (!(accuracy > 0)) {
        DebugLogger::error(INVALID_ACCURACY + QStringLiteral(" (") + QString::number(INVALID_ACCURACY_NUMBER) +
                               QStringLiteral(")"),
                           "HitTest", "complexIntersectionRectangle");
        return QRectF();
    }
    if (!first || !second || !first->isVisible() || !second->isVisible())
        return QRectF();
    const QRectF r = intersectionRectangle(first, second);
    // An overlap under one bitmap pixel counts as no hit: 0.5 wide fails at accuracy 1 but gives 2
    // pixels at accuracy 4.
    if (r.isEmpty() || r.width() * accuracy < 1 || r.height() * accuracy < 1)
        return QRectF();
    // Truncation leaves out a last partial pixel: 10.7 becomes 10 columns.
    const QSize size(static_cast<int>(r.width() * accuracy), static_cast<int>(r.height() * accuracy));
    QTransform base = QTransform::fromTranslate(-r.x(), -r.y());
    if (accuracy != 1)
        base *= QTransform::fromScale(accuracy, accuracy);
    const QImage a = mask(first, size, base);
    if (a.isNull())
        return QRectF();
    const QImage b = mask(second, size, base);
    if (b.isNull())
        return QRectF();

    // The box starts inside out, so the first shared pixel sets all four sides, and maxX stays -1
    // when there is none.
    int minX = size.width(), minY = size.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < size.height(); ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            if (qAlpha(la[x]) && qAlpha(lb[x])) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    // The corner of the overlap with zero size; complexHitTestObject reads the zero width as no
    // hit.
    if (maxX < 0)
        return QRectF(r.x(), r.y(), 0, 0);
    // Pixel indexes are inclusive, hence the + 1: columns 6 to 9 are 4 wide. At accuracy 2 that
    // becomes x = 3 and width 2, before the shift by the overlap's corner.
    QRectF found(minX, minY, maxX - minX + 1, maxY - minY + 1);
    if (accuracy != 1)
        found = QRectF(found.x() / accuracy, found.y() / accuracy, found.width() / accuracy, found.height() / accuracy);
    return found.translated(r.x(), r.y());
}

bool HitTest::complexHitTestObject(QGraphicsItem* first, QGraphicsItem* second, double accuracy)
{
    return complexIntersectionRectangle(first, second, accuracy).width() != 0;
}
