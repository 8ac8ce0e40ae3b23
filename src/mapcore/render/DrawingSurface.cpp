/*
 * Records drawing calls as a list of paths with their pens and brushes, and plays them back on a
 * painter. Strokes gather in m_stroke and fills in m_fill until a pen change, a new fill or
 * endFill turns them into an Op. As long as the pen stays the same during a fill, its outline is
 * not recorded apart: the fill's own path is stroked. Calls that alter the drawing go through
 * changing(), which drops the cached bounds and shape; boundingRect and shape rebuild them on
 * demand.
 */
#include "mapcore/render/DrawingSurface.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace {
QColor colorOf(quint32 rgb, double alpha)
{
    QColor c(QRgb(rgb & 0xFFFFFF));
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QPen penOf(double thickness, quint32 color, double alpha)
{
    // NaN stands for no line at all, whereas 0 or a negative width gives the hairline.
    if (std::isnan(thickness))
        return QPen(Qt::NoPen);
    // Width 0 is Qt's cosmetic hairline, one pixel whatever the scale.
    QPen pen(colorOf(color, alpha), std::max(0.0, thickness), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

// Only width and colour, alpha included, are compared, since penOf gives its visible pens the same
// style, cap and join. Two absent pens are equal whatever else they hold.
bool samePen(const QPen& a, const QPen& b)
{
    if (a.style() == Qt::NoPen || b.style() == Qt::NoPen)
        return a.style() == b.style();
    return a.widthF() == b.widthF() && a.color() == b.color();
}

// Half the width on each side is enough because caps and joins are round and never reach further.
// A line from (0,0) to (10,0) with width 4 gives (-2,-2) to (12,2); a hairline counts as one pixel
// wide.
QRectF strokeBounds(const QPainterPath& path, const QPen& pen)
{
    const double half = pen.widthF() > 0 ? pen.widthF() / 2 : 0.5;
    return path.controlPointRect().adjusted(-half, -half, half, half);
}

// What Normal mode draws of a part: a transparent pen or colour draws nothing.
bool normalPart(QPen& pen, QBrush& brush)
{
    if (pen.style() != Qt::NoPen && pen.color().alpha() == 0)
        pen = QPen(Qt::NoPen);
    // Only solid colours are tested; a texture brush is kept whatever its pixels hold.
    if (brush.style() == Qt::SolidPattern && brush.color().alpha() == 0)
        brush = QBrush(Qt::NoBrush);
    return pen.style() != Qt::NoPen || brush.style() != Qt::NoBrush;
}

// Paths, pens and brushes share their data and fill some caches lazily (a
// path keeps its converted form once drawn): rebuilt, a copy has nothing in
// common with the surface's own.
QPainterPath detachedPath(const QPainterPath& path)
{
    QPainterPath copy;
    copy.setFillRule(path.fillRule());
    copy.addPath(path);
    return copy;
}

QPen detachedPen(const QPen& pen)
{
    if (pen.style() == Qt::NoPen)
        return QPen(Qt::NoPen);
    QPen copy(pen.color(), pen.widthF(), pen.style(), pen.capStyle(), pen.joinStyle());
    copy.setCosmetic(pen.isCosmetic());
    return copy;
}

QBrush detachedBrush(const QBrush& brush)
{
    if (brush.style() == Qt::TexturePattern) {
        // copy() duplicates the pixels, which a plain QImage copy would go on sharing.
        QBrush copy(brush.textureImage().copy());
        copy.setTransform(brush.transform());
        return copy;
    }
    if (brush.style() == Qt::SolidPattern)
        return QBrush(brush.color());
    return brush.style() == Qt::NoBrush ? QBrush(Qt::NoBrush) : QBrush(brush.color(), brush.style());
}

QPainterPath strokeArea(const QPainterPath& path, const QPen& pen)
{
    QPainterPathStroker stroker;
    // At least one pixel wide, so that a hairline of width 0 also covers an area.
    stroker.setWidth(std::max(1.0, pen.widthF()));
    stroker.setCapStyle(pen.capStyle());
    stroker.setJoinStyle(pen.joinStyle());
    return stroker.createStroke(path);
}
}

DrawingSurface::DrawingSurface()
{
    m_fill.setFillRule(Qt::OddEvenFill);
    changing();
}

DrawingSurface::~DrawingSurface()
{
    noteDisplayChange();
}

void DrawingSurface::changing()
{
    // What the last clear() set aside lives only until the next change.
    m_leftovers.reset();
    m_version = ++s_changes;
    // The listener reads the bounds as they were; they go stale only afterwards.
    if (!m_changeNotified && m_changeListener) {
        // Raised before the call, so a change made by the listener itself does not call it again.
        m_changeNotified = true;
        m_changeListener();
    }
    m_boundsValid = false;
    m_shapeValid = false;
}

void DrawingSurface::clear()
{
    changing();
    // The old drawing is moved out rather than destroyed here; the exchanges leave the members
    // empty. This has to come after changing(), which drops the earlier leftovers.
    if (!m_ops.isEmpty() && !m_leftovers)
        m_leftovers.reset(new Leftovers{std::exchange(m_ops, {}), std::exchange(m_fillStrokes, {}),
                                        std::exchange(m_stroke, QPainterPath()),
                                        std::exchange(m_fill, QPainterPath())});
    m_ops.clear();
    // The line style goes too: nothing is stroked after a clear until lineStyle is called again.
    m_linePen = QPen(Qt::NoPen);
    m_stroke = QPainterPath();
    m_strokePen = QPen(Qt::NoPen);
    m_filling = false;
    // Filled only after a beginFill, which sets the even-odd rule again.
    m_fill = QPainterPath();
    m_fillStrokes.clear();
    m_ringOpen = false;
    m_pen = QPointF();
}

// Turns the pending stroke into an Op; a path with a lone moveTo is dropped. During a fill the Op
// waits in m_fillStrokes, so that endFill can put it above the fill.
void DrawingSurface::flushStroke()
{
    if (!m_stroke.isEmpty() && m_stroke.elementCount() > 1 && visible(m_strokePen)) {
        Op op;
        op.path = m_stroke;
        op.pen = m_strokePen;
        (m_filling ? m_fillStrokes : m_ops).append(op);
    }
    m_stroke = QPainterPath();
}

void DrawingSurface::lineStyle(double thickness, quint32 color, double alpha)
{
    const QPen pen = penOf(thickness, color, alpha);
    // Setting the same pen again neither splits the stroke nor counts as a change.
    if (samePen(pen, m_linePen))
        return;
    changing();
    // Must come before m_linePen is replaced: the outline drawn so far keeps the old pen and only
    // what follows takes the new one.
    if (m_filling && m_fillStrokeImplicit)
        ensureExplicitStroke();
    flushStroke();
    m_linePen = pen;
    m_strokePen = pen;
}

// Ends the state in which the fill's path doubles as its outline. From here on, segments are
// recorded in m_stroke as well as in m_fill, because one pen no longer fits the whole outline.
void DrawingSurface::ensureExplicitStroke()
{
    // What was stroked so far is the fill's own outline with the pen it began with.
    m_fillStrokeImplicit = false;
    if (visible(m_fillPen) && m_fill.elementCount() > 1) {
        Op op;
        op.path = m_fill;
        op.path.setFillRule(Qt::WindingFill);
        op.pen = m_fillPen;
        m_fillStrokes.append(op);
    }
    m_stroke = QPainterPath();
    m_strokePen = m_linePen;
}

void DrawingSurface::addStrokeSegmentStart()
{
    // After a flush the path is empty, and QPainterPath would start a line from the origin instead
    // of the current point.
    if (m_stroke.elementCount() == 0)
        m_stroke.moveTo(m_pen);
}

// Closes the ring as a fill requires, even when the caller did not return to its start. For (0,0),
// (10,0), (10,10), the edge back to (0,0) is added and the pen ends there. An explicit stroke
// needs that edge added by hand; an implicit one gets it from closeSubpath.
void DrawingSurface::closeFillRing()
{
    if (!m_ringOpen)
        return;
    m_ringOpen = false;
    if (m_pen != m_ringStart) {
        if (!m_fillStrokeImplicit && visible(m_strokePen)) {
            addStrokeSegmentStart();
            m_stroke.lineTo(m_ringStart);
        }
        m_pen = m_ringStart;
    }
    m_fill.closeSubpath();
}

void DrawingSurface::moveTo(double x, double y)
{
    changing();
    if (m_filling) {
        // Each moveTo within a fill begins another ring, and under the even-odd rule a ring inside
        // another is a hole.
        closeFillRing();
        m_fill.moveTo(x, y);
        m_ringStart = QPointF(x, y);
        m_ringOpen = true;
    }
    m_pen = QPointF(x, y);
    if (visible(m_strokePen) && !(m_filling && m_fillStrokeImplicit))
        m_stroke.moveTo(m_pen);
}

void DrawingSurface::lineTo(double x, double y)
{
    const QPointF to(x, y);
    if (to == m_pen)
        return;
    changing();
    if (m_filling) {
        // A line without a moveTo opens the ring at the current point, such as the one left by
        // closing the previous ring.
        if (!m_ringOpen) {
            m_fill.moveTo(m_pen);
            m_ringStart = m_pen;
            m_ringOpen = true;
        }
        m_fill.lineTo(to);
    }
    if (visible(m_strokePen) && !(m_filling && m_fillStrokeImplicit)) {
        addStrokeSegmentStart();
        m_stroke.lineTo(to);
    }
    m_pen = to;
}

// Unlike lineTo, there is no early return when the anchor is the current point, since the control
// point can still pull the curve into a loop.
void DrawingSurface::curveTo(double controlX, double controlY, double anchorX, double anchorY)
{
    changing();
    const QPointF c(controlX, controlY);
    const QPointF to(anchorX, anchorY);
    if (m_filling) {
        if (!m_ringOpen) {
            m_fill.moveTo(m_pen);
            m_ringStart = m_pen;
            m_ringOpen = true;
        }
        m_fill.quadTo(c, to);
    }
    if (visible(m_strokePen) && !(m_filling && m_fillStrokeImplicit)) {
        addStrokeSegmentStart();
        m_stroke.quadTo(c, to);
    }
    m_pen = to;
}

void DrawingSurface::beginFill(quint32 color, double alpha)
{
    // The null tile leaves no brush, so the colour has to be set after this call.
    beginBitmapFill(QImage(), QTransform());
    m_fillBrush = QBrush(colorOf(color, alpha));
}

void DrawingSurface::beginBitmapFill(const QImage& tile, const QTransform& matrix)
{
    changing();
    // A fill still open is finished and kept, not discarded.
    if (m_filling)
        endFill();
    // Must run before m_filling is set: the pending stroke then goes to m_ops, beneath the new
    // fill. Later it would land in m_fillStrokes and be cleared below.
    flushStroke();
    m_filling = true;
    m_fillBrush = tile.isNull() ? QBrush(Qt::NoBrush) : QBrush(tile);
    if (!tile.isNull())
        m_fillBrush.setTransform(matrix);
    m_fill = QPainterPath();
    m_fill.setFillRule(Qt::OddEvenFill);
    m_fillStrokeImplicit = true;
    // The pen at the start is remembered because m_linePen may change before endFill.
    m_fillPen = m_linePen;
    m_fillStrokes.clear();
    m_ringOpen = false;
    m_strokePen = m_linePen;
}

void DrawingSurface::endFill()
{
    if (!m_filling)
        return;
    changing();
    closeFillRing();
    // m_filling is still true here, so the last stroke joins m_fillStrokes behind the earlier
    // ones.
    if (!m_fillStrokeImplicit)
        flushStroke();
    if (!m_fill.isEmpty()) {
        Op op;
        op.path = m_fill;
        op.brush = m_fillBrush;
        // With a single pen throughout, one Op carries both brush and outline.
        if (m_fillStrokeImplicit && visible(m_fillPen)) {
            op.pen = m_fillPen;
            op.strokedFill = true;
        }
        m_ops.append(op);
    }
    // Appended after the fill, so the outlines are painted over it.
    m_ops.append(m_fillStrokes);
    m_fillStrokes.clear();
    m_filling = false;
    m_fill = QPainterPath();
    m_fill.setFillRule(Qt::OddEvenFill);
    m_stroke = QPainterPath();
    m_strokePen = m_linePen;
}

void DrawingSurface::drawRect(double x, double y, double width, double height)
{
    moveTo(x, y);
    lineTo(x + width, y);
    lineTo(x + width, y + height);
    lineTo(x, y + height);
    // Returning to the start leaves closeFillRing no edge to add.
    lineTo(x, y);
}

void DrawingSurface::drawCircle(double x, double y, double radius)
{
    drawEllipse(x - radius, y - radius, 2 * radius, 2 * radius);
}

void DrawingSurface::drawEllipse(double x, double y, double width, double height)
{
    changing();
    const QRectF rect(x, y, width, height);
    if (m_filling) {
        // The ellipse is a closed ring of its own, so the ring in progress has to end first.
        closeFillRing();
        m_fill.addEllipse(rect);
    }
    if (visible(m_strokePen) && !(m_filling && m_fillStrokeImplicit))
        m_stroke.addEllipse(rect);
    // The pen is left at the rightmost point, which is where QPainterPath starts and ends an
    // ellipse.
    m_pen = QPointF(x + width, y + height / 2);
}

// A fill or stroke still in progress counts as content; a stroke holding only its moveTo does not.
bool DrawingSurface::isEmpty() const
{
    return m_ops.isEmpty() && m_fill.isEmpty() && m_stroke.elementCount() < 2 && m_fillStrokes.isEmpty();
}

// Uses control points rather than exact curve extents, so the box may be larger than the drawing
// but does not cut it.
QRectF DrawingSurface::boundingRect() const
{
    if (m_boundsValid)
        return m_bounds;
    QRectF r;
    auto add = [&r](const QPainterPath& path, const QPen& pen, const QBrush& brush) {
        if (brush.style() != Qt::NoBrush)
            r |= path.controlPointRect();
        if (pen.style() != Qt::NoPen)
            r |= strokeBounds(path, pen);
    };
    forEachPart(add);
    m_bounds = r;
    m_boundsValid = true;
    return r;
}

QPainterPath DrawingSurface::shape() const
{
    if (m_shapeValid)
        return m_shape;
    // Fills keep their own rule (even-odd rings leave their holes out); the
    // strokes are one winding area. The union of both is a clean outline.
    QPainterPath fills;
    QPainterPath strokes;
    strokes.setFillRule(Qt::WindingFill);
    auto add = [&](const QPainterPath& path, const QPen& pen, const QBrush& brush) {
        if (brush.style() != Qt::NoBrush)
            fills = fills.isEmpty() ? path.simplified() : fills.united(path);
        if (pen.style() != Qt::NoPen)
            strokes.addPath(strokeArea(path, pen));
    };
    forEachPart(add);
    QPainterPath s = fills;
    if (!strokes.isEmpty())
        s = fills.isEmpty() ? strokes.simplified() : fills.united(strokes.simplified());
    m_shape = s;
    m_shapeValid = true;
    return s;
}

// Normal skips transparent parts, while Mask paints them too, in maskColor. The painter keeps the
// last part's pen and brush afterwards.
void DrawingSurface::replay(QPainter* painter, ReplayMode mode, const QColor& maskColor) const
{
    auto draw = [&](const QPainterPath& path, QPen pen, QBrush brush) {
        if (mode == ReplayMode::Mask) {
            if (pen.style() != Qt::NoPen)
                pen.setColor(maskColor);
            // A textured fill becomes solid here, so the mask covers its whole area.
            if (brush.style() != Qt::NoBrush)
                brush = QBrush(maskColor);
        } else if (!normalPart(pen, brush)) {
            return;
        }
        if (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush)
            return;
        painter->setPen(pen);
        painter->setBrush(brush);
        painter->drawPath(path);
    };
    forEachPart(draw);
}

// Appends to the list without clearing it. The copies share no data with this surface, so
// replayParts can paint them after it has changed.
void DrawingSurface::appendDetachedParts(QList<Part>& out) const
{
    forEachPart([&out](const QPainterPath& path, QPen pen, QBrush brush) {
        if (!normalPart(pen, brush))
            return;
        out.append(Part{detachedPath(path), detachedPen(pen), detachedBrush(brush)});
    });
}

// Copies each part just before painting it, so that drawing fills the caches of the copies and not
// those of the surface's own paths.
void DrawingSurface::replayDetached(QPainter* painter) const
{
    forEachPart([painter](const QPainterPath& path, QPen pen, QBrush brush) {
        if (!normalPart(pen, brush))
            return;
        painter->setPen(detachedPen(pen));
        painter->setBrush(detachedBrush(brush));
        painter->drawPath(detachedPath(path));
    });
}

// Parts are painted as they are, in list order; appendDetachedParts has already dropped those that
// draw nothing.
void DrawingSurface::replayParts(QPainter* painter, const QList<Part>& parts)
{
    for (const Part& part : parts) {
        painter->setPen(part.pen);
        painter->setBrush(part.brush);
        painter->drawPath(part.path);
    }
}
