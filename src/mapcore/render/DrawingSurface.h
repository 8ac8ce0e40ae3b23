#pragma once

#include "mapcore/render/IDrawingSurface.h"

#include <QBrush>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include <functional>
#include <limits>
#include <memory>

class QPainter;

// The retained vector drawing of one display node: a line style, move-to,
// line-to and curve-to, fills in a colour at an opacity or with a repeated
// bitmap tile, several rings filled even-odd, and clear. The node records into
// it and replays it when painted; a vector layer replays the surfaces of all
// its features into one image of its own.
//
// Strokes follow the pen as it moves with the line style in force at each
// segment; a thickness of 0 is a one-pixel hairline, no line style draws no
// stroke. Between beginFill and endFill every ring is filled; a ring left open
// is closed, at the next moveTo or at endFill, by an edge stroked with the line
// style in force at that moment.
class DrawingSurface : public IDrawingSurface {
public:
    static constexpr double NO_LINE = std::numeric_limits<double>::quiet_NaN();

    enum class ReplayMode {
        // As drawn.
        Normal,
        // Every drawn pixel opaque in the given colour, invisible strokes and
        // fills included: what a pixel hit test compares.
        Mask,
    };

    DrawingSurface();
    // A surface that goes changes what is drawn.
    ~DrawingSurface() override;

    // The latest version given to any surface: unchanged, nothing was drawn,
    // cleared or freed anywhere since it was read.
    static quint64 latestVersion() { return s_changes; }
    // Something else that changes what is drawn, such as a node shown or hidden.
    static void noteDisplayChange() { ++s_changes; }

    void clear() override;
    // Colours are 0xRRGGBB, opacities 0 to 1; a NaN thickness switches the stroke off.
    void lineStyle(double thickness = NO_LINE, quint32 color = 0, double alpha = 1);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double controlX, double controlY, double anchorX, double anchorY);
    void beginFill(quint32 color, double alpha = 1);
    // The tile is repeated from the node's origin, through `matrix` when given.
    void beginBitmapFill(const QImage& tile, const QTransform& matrix = QTransform());
    void endFill();
    void drawRect(double x, double y, double width, double height);
    void drawCircle(double x, double y, double radius);
    // The ellipse inscribed in the rectangle.
    void drawEllipse(double x, double y, double width, double height);

    bool isEmpty() const override;
    // Grows with every change: whoever keeps a copy of the drawing can tell it is stale.
    quint64 version() const { return m_version; }
    QPointF penPosition() const { return m_pen; }
    // Bounds of everything drawn, strokes included (a hairline counts half a pixel).
    QRectF boundingRect() const override;
    // The drawn area: fills and stroked outlines, for pointer hits.
    QPainterPath shape() const override;

    void replay(QPainter* painter) const override { replay(painter, ReplayMode::Normal); }
    void replay(QPainter* painter, ReplayMode mode, const QColor& maskColor = Qt::red) const;

    // One visible part of the drawing as replayed in Normal mode.
    struct Part {
        QPainterPath path;
        QPen pen;
        QBrush brush;
    };
    // The visible parts, copied so that they share no data with the surface:
    // another thread can replay them while the surface keeps changing.
    void appendDetachedParts(QList<Part>& out) const;
    static void replayParts(QPainter* painter, const QList<Part>& parts);
    // Replays as in Normal mode through copies that share no cache with the
    // surface: several threads can replay one surface at once, while it does
    // not change.
    void replayDetached(QPainter* painter) const;

    // Called before the first change that follows a call to changeSeen(), so
    // that an owning item can announce its geometry change once per batch.
    void setChangeListener(std::function<void()> listener) { m_changeListener = std::move(listener); }
    void changeSeen() { m_changeNotified = false; }

private:
    // Every recorded part in drawing order: finished ops, the open fill, its
    // strokes, then the open stroke.
    template <class F>
    void forEachPart(F&& f) const
    {
        for (const Op& op : m_ops)
            f(op.path, op.pen, op.brush);
        if (m_filling)
            f(m_fill, m_fillStrokeImplicit ? m_fillPen : QPen(Qt::NoPen), m_fillBrush);
        for (const Op& op : m_fillStrokes)
            f(op.path, op.pen, op.brush);
        if (m_stroke.elementCount() > 1)
            f(m_stroke, m_strokePen, QBrush(Qt::NoBrush));
    }

    struct Op {
        QPainterPath path;
        QPen pen = Qt::NoPen;
        QBrush brush = Qt::NoBrush;
        // A fill whose outline is stroked with `pen` along the very same rings.
        bool strokedFill = false;
    };

    // What a clear lets go of, freed by the next drawing call: clearing the
    // surfaces of thousands of features at the start of a paint then frees
    // nothing, and each frees its old drawing when its turn to be drawn comes.
    struct Leftovers {
        QList<Op> ops;
        QList<Op> fillStrokes;
        QPainterPath stroke;
        QPainterPath fill;
    };

    void changing();
    void flushStroke();
    void closeFillRing();
    void ensureExplicitStroke();
    void addStrokeSegmentStart();
    static bool visible(const QPen& pen) { return pen.style() != Qt::NoPen; }

    QList<Op> m_ops;

    // Line style in force.
    QPen m_linePen = Qt::NoPen;
    // The stroke being built outside a fill, or explicitly within one.
    QPainterPath m_stroke;
    QPen m_strokePen = Qt::NoPen;

    bool m_filling = false;
    QBrush m_fillBrush;
    QPainterPath m_fill;
    // While true the fill's outline is its stroke with the pen it began with.
    bool m_fillStrokeImplicit = true;
    QPen m_fillPen = Qt::NoPen;
    QList<Op> m_fillStrokes;
    QPointF m_ringStart;
    bool m_ringOpen = false;

    QPointF m_pen;
    quint64 m_version = 0;
    mutable QRectF m_bounds;
    mutable bool m_boundsValid = true;
    mutable QPainterPath m_shape;
    mutable bool m_shapeValid = true;

    std::function<void()> m_changeListener;
    bool m_changeNotified = false;
    std::unique_ptr<Leftovers> m_leftovers;

    // One count for all surfaces: a node created where a deleted one lived never
    // shows the version its predecessor had.
    static inline quint64 s_changes = 0;
};
