/*
 * Turns the geometries of a layer's features into drawing on their own surfaces, in view
 * coordinates. paint() goes one of three ways: a given list is repainted at once, a short list in
 * view is painted after everything is cleared, and a long one is spread over frames by work(),
 * called through onEnterFrame(). All three lead to paintGeometry(), which picks the paint method
 * for the kind of geometry. Those methods share the style and surface lookups and one dashed
 * overlay item for the last edge of a shape being drawn.
 */
#include "mapcore/render/BasicRenderer.h"

#include "mapcore/render/DashedLine.h"
#include "mapcore/render/DrawingSurface.h"
#include "mapcore/vector/EllipseGeometry.h"
#include "mapcore/view/FrameTicker.h"
#include "mapcore/vector/IDrawVectorLayer.h"
#include "mapcore/render/IRenderTarget.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/view/LiveObjects.h"
#include "mapcore/render/PatternBaseFill.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/vector/RichTextGeometry.h"
#include "mapcore/render/SurfaceItem.h"
#include "mapcore/vector/TextField.h"
#include "mapcore/vector/TextGeometry.h"
#include "protocol/log/DebugLogger.h"

#include <QLineF>
#include <QPainter>

#include <cmath>

BasicRenderer::BasicRenderer(IMapView* view) : m_view(view) {}

void BasicRenderer::setLayer(IRenderTarget* layer)
{
    m_layer = layer;
    m_layerNode = layer ? layer->targetNode() : nullptr;
}

// A ticker still holding this renderer would call onEnterFrame() on a destroyed object.
BasicRenderer::~BasicRenderer()
{
    unhook();
}

// Entries keep their places: a feature destroyed since the list was set comes back as null, so
// callers must test the pointers.
QList<Feature*> BasicRenderer::featuresToRender() const
{
    QList<Feature*> list;
    list.reserve(m_featuresToRender.size());
    for (const QPointer<Feature>& f : m_featuresToRender)
        list.append(f.data());
    return list;
}

void BasicRenderer::setFeaturesToRender(const QList<Feature*>& features)
{
    m_featuresToRender = LiveObjects::watch(features);
}

void BasicRenderer::unhook()
{
    if (m_hooked) {
        FrameTicker::getInstance()->removeFrameListener(this, &BasicRenderer::onEnterFrame);
        m_hooked = false;
    }
}

void BasicRenderer::onEnterFrame(Event&)
{
    work();
}

// Releases both lists of a progressive paint and rewinds the clearing. m_renderIdx is left to the
// callers, which set it to 0 themselves.
void BasicRenderer::dropProgressive()
{
    m_progressive.clear();
    m_toClear.clear();
    m_clearIdx = 0;
}

void BasicRenderer::stopRendering()
{
    m_stopRendering = true;
    m_renderIdx = 0;
    unhook();
    dropProgressive();
}

// Without a list it paints the features in the extent and clears the rest; with one it touches
// just those given. An empty list still counts as partial, because the test is on the optional and
// not on its length.
void BasicRenderer::paint(IRenderTarget* layer, const std::optional<QList<Feature*>>& features)
{
    if (!layer)
        return;
    const bool partial = features.has_value();
    m_rendering = true;
    setLayer(layer);
    const QList<Feature*> list = partial ? *features : layer->getFeaturesInExtent();
    setFeaturesToRender(list);

    if (partial) {
        for (Feature* f : list) {
            if (!f)
                continue;
            f->clearGeometries();
            paintFeature(f);
        }
        // A progressive paint may still be running beside this partial one; the flag then stays
        // set until work() has finished it.
        m_rendering = m_hooked;
        layer->markImageStale();
        return;
    }

    // A full paint replaces one still running: the new one draws every feature in view.
    if (m_hooked) {
        unhook();
        m_renderIdx = 0;
        dropProgressive();
        m_stopRendering = false;
    }

    // Exactly m_seuil features are still painted at once; one more makes the paint progressive.
    if (list.size() > m_seuil) {
        // Nothing is cleared yet: touching every feature of a large layer
        // would hold this turn of the event loop. The image shown stays until
        // the new one is done, and each feature goes into it once cleared or
        // painted.
        // Those in view are cleared as they are painted; the others, frame by frame.
        const QList<Feature*>& all = layer->getFeatures();
        QList<Feature*> outside;
        // Walks both lists side by side, which relies on the features in view keeping the order of
        // the full list. With A B C D in the layer and B D in view, A and C end up outside, while
        // B and D move next on.
        qsizetype next = 0;
        for (Feature* f : all) {
            if (next < list.size() && list[next] == f)
                ++next;
            else
                outside.append(f);
        }
        m_toClear = LiveObjects::watch(outside);
        m_clearIdx = 0;
        // The mark for clearSome(): a surface with a higher version was drawn after this paint
        // began.
        m_progressiveVersion = DrawingSurface::latestVersion();
        // A copy of its own, because a partial paint replaces m_featuresToRender while this one is
        // still running.
        m_progressive = m_featuresToRender;
        m_leftToRender = int(list.size());
        m_renderIdx = 0;
        layer->beginProgressiveImage(all);
        FrameTicker::getInstance()->addFrameListener(this, &BasicRenderer::onEnterFrame);
        m_hooked = true;
        return;
    }

    for (Feature* f : layer->getFeatures())
        f->clearGeometries();
    for (Feature* f : list) {
        if (m_stopRendering) {
            m_stopRendering = false;
            break;
        }
        paintFeature(f);
    }
    m_rendering = false;
    layer->markImageStale();
}

// One frame of a progressive paint. Clearing and painting advance separately, and the run ends
// when both lists are used up, so either may run out first.
void BasicRenderer::work()
{
    IRenderTarget* layer = this->layer();
    if (layer)
        layer->progressiveSliceStarting();
    // With m_seuil at 100 and 250 features, the slices end at 100, 200 and 250. After that end
    // equals m_renderIdx, and any frames left over merely clear.
    const int end = std::min(m_renderIdx + m_seuil, m_leftToRender);
    QList<QGraphicsItem*> slice;
    slice.reserve(end - m_renderIdx + CLEAR_SLICE);
    clearSome(slice);
    for (int i = m_renderIdx; i < end && i < m_progressive.size(); ++i) {
        Feature* f = m_progressive[i].data();
        if (!f)
            continue;
        f->clearGeometries();
        paintFeature(f);
        slice.append(f);
    }
    m_renderIdx = end;
    if (layer)
        layer->progressiveSliceReady(slice);
    if (m_renderIdx < m_leftToRender || m_clearIdx < m_toClear.size())
        return;
    // The hook, the index and the lists are reset before the event goes out, so a listener can
    // start a new progressive paint without this call undoing it.
    unhook();
    m_renderIdx = 0;
    dropProgressive();
    m_rendering = false;
    if (layer)
        layer->endProgressiveImage();
    Event finished(RendererConstants::RENDERING_FINISHED);
    dispatchEvent(finished);
    m_stopRendering = false;
}

// Handles at most CLEAR_SLICE features, going on where the last frame stopped. The list handed
// back also holds those that were not cleared, because they too have to go into the new image.
void BasicRenderer::clearSome(QList<QGraphicsItem*>& cleared)
{
    auto touched = [this](const Feature* f) {
        for (Geometry* g : f->geometries())
            if (const auto* s = dynamic_cast<const DrawingSurface*>(g->graphics());
                s && s->version() > m_progressiveVersion)
                return true;
        return false;
    };
    const qsizetype end = std::min(m_clearIdx + CLEAR_SLICE, m_toClear.size());
    for (; m_clearIdx < end; ++m_clearIdx) {
        Feature* f = m_toClear[m_clearIdx].data();
        if (!f)
            continue;
        // Drawn since the paint began (a partial paint): handed over as it is.
        if (!touched(f))
            f->clearGeometries();
        cleared.append(f);
    }
}

void BasicRenderer::paintFeature(Feature* feature)
{
    for (Geometry* g : feature->geometries())
        paintGeometry(g);
}

// Reuses a DrawingSurface that is already there, with its old drawing still on it, so the caller
// must clear it. The geometry owns the surface; the pointer is borrowed.
DrawingSurface* BasicRenderer::surfaceOf(Geometry* geometry)
{
    if (auto* surface = dynamic_cast<DrawingSurface*>(geometry->graphics()))
        return surface;
    geometry->setGraphics(std::make_unique<DrawingSurface>());
    return static_cast<DrawingSurface*>(geometry->graphics());
}

// Paints nothing without a view or before the view has an extent, so the paint methods it calls
// can rely on m_view.
void BasicRenderer::paintGeometry(Geometry* geometry)
{
    IMapView* container = m_view.data();
    if (!container || !container->hasExtent())
        return;
    const double zoom = container->getZoom();
    m_transform = container->viewTransform();
    // Shown before the dispatch, because paintText() may then hide a text that is too small.
    geometry->show();
    // The first cast that fits decides. A RichTextGeometry is a TextGeometry as well, so it must
    // be tried earlier, or it would be painted without its box and its line.
    if (auto* polygon = dynamic_cast<PolygonGeometry*>(geometry))
        paintPolygon(polygon);
    else if (auto* line = dynamic_cast<LineStringGeometry*>(geometry))
        paintLine(line);
    else if (auto* point = dynamic_cast<PointGeometry*>(geometry))
        paintPoint(point);
    else if (auto* ellipse = dynamic_cast<EllipseGeometry*>(geometry))
        paintEllipse(ellipse);
    else if (auto* rich = dynamic_cast<RichTextGeometry*>(geometry))
        paintRichText(rich);
    else if (auto* text = dynamic_cast<TextGeometry*>(geometry))
        paintText(text);
    else
        DebugLogger::error(QStringLiteral("Impossible de déterminer le type de géometrie à dessiner"),
                           "BasicRenderer", "paintGeometry");
    geometry->graphicsChanged();

    if (Feature* feature = geometry->parentFeature()) {
        // An edition feature is not measured itself; its parent is, if it has one. Ordinary
        // repaints skip the measuring.
        Feature* measured = feature->isEdition() ? feature->editionFeatureParent() : feature;
        if (measured && (geometry->isBeingDrawn() || feature->isEdition()))
            measured->calculateShapeInformations();
    }
    geometry->setZoomMemory(zoom);
    m_levelOfDetail = RendererConstants::LOD_NORMAL;
}

// Takes the first that applies: the geometry's own style recoloured for edition, recoloured for
// selection, or as it is; then the view's style for it; then the defaults. The two recoloured
// cases change a copy, so selecting a geometry does not alter its own style.
GeometryStyle BasicRenderer::getGeometryStyle(Geometry* geometry)
{
    Feature* feature = geometry->parentFeature();
    if (GeometryStyle* own = geometry->geometryStyle()) {
        if (feature && feature->isEdition()) {
            GeometryStyle copy(*own);
            copy.stroke()->setColor(SELECTED_STROKE_COLOR);
            copy.fill()->setColor(EDITION_FILL_COLOR);
            if (geometry->isSelected()) {
                const double base = m_view ? m_view->defaultGeometryStyle()->stroke()->width() : 0;
                copy.stroke()->setWidth(std::max(SELECTED_EDITION_STROKE_WIDTH, base));
            }
            return copy;
        }
        if (geometry->isSelected()) {
            GeometryStyle copy(*own);
            copy.stroke()->setColor(SELECTED_STROKE_COLOR);
            return copy;
        }
        if (geometry->isPartOfSelectionLayer())
            own->stroke()->setColor(0x000000);
        return *own;
    }
    if (m_view)
        return m_view->getGeometryStyle(geometry);
    return GeometryStyle();
}

// A style that came from the view becomes the geometry's own here, so the next paint finds it
// without asking the view.
void BasicRenderer::keepStyle(Geometry* geometry, const GeometryStyle& style)
{
    // While selected the colours painted are the selection's, not the geometry's.
    if (!geometry->isSelected())
        geometry->setGeometryStyle(&style);
}

void BasicRenderer::lineStyleOf(DrawingSurface* surface, const GeometryStyle& style) const
{
    surface->lineStyle(style.stroke()->width(), style.stroke()->color(), style.stroke()->opacity());
}

// One square of fill colour with a black line from corner to corner; side by side, the lines join
// into diagonals.
QImage BasicRenderer::patternTile(quint32 color, double opacity)
{
    QImage tile(PATTERN_TILE_SIZE, PATTERN_TILE_SIZE, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    // The colour carries no alpha, and a QColor made from a QRgb ignores it anyway, so the opacity
    // is set separately.
    QColor fill(QRgb(color & 0xFFFFFF));
    fill.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    p.fillRect(QRect(0, 0, PATTERN_TILE_SIZE, PATTERN_TILE_SIZE), fill);
    p.setPen(QPen(Qt::black, 0));
    p.drawLine(QPointF(0, 0), QPointF(PATTERN_TILE_SIZE, PATTERN_TILE_SIZE));
    return tile;
}

// Records all rings within one fill, outer ring first. While a shape other than a symbol is being
// drawn, the dashed overlay shows its last edge in place of the outline.
void BasicRenderer::paintPolygon(PolygonGeometry* polygon)
{
    GeometryStyle style = getGeometryStyle(polygon);
    keepStyle(polygon, style);
    const bool drawn = polygon->isBeingDrawn();
    const bool rubberBand = drawn && !polygon->isSymbol();
    if (!drawn)
        polygon->resetViewPoints();
    DrawingSurface* s = surfaceOf(polygon);
    s->clear();
    lineStyleOf(s, style);
    const auto* pattern = dynamic_cast<const PatternBaseFill*>(style.fill());
    if (pattern && pattern->pattern())
        s->beginBitmapFill(patternTile(style.fill()->color(), style.fill()->opacity()));
    else
        s->beginFill(style.fill()->color(), style.fill()->opacity());

    QList<const LineString*> rings{&polygon->getOuterRing()};
    for (const LineString& inner : polygon->getInnerRings())
        rings.append(&inner);

    // The step must be at least 1, or the vertex loop would not advance. With a step of 3, a ring
    // of 10 points uses vertices 0, 1, 4 and 7.
    const int step = int(std::max(1u, m_levelOfDetail));
    std::optional<QPointF> lastDrawn;
    int flatBase = 0;
    bool bandShown = false;
    for (const LineString* ring : rings) {
        const PointList& points = ring->getPoints();
        const int n = int(points.size());
        if (n == 0)
            continue;
        const QPointF first = toView(*points[0]);
        s->moveTo(first.x(), first.y());
        polygon->pushViewPoint(first, flatBase);
        if (n > 2) {
            for (int i = 1; i < n; i += step) {
                // Opacity 0 hides the outline from here on but keeps the vertex in the fill. With
                // 4 points this starts at i = 3, whose edge from vertex 2 the dashed line then
                // covers.
                if (rubberBand && i > n - 2)
                    s->lineStyle(0, 0, 0);
                // The distance is taken from the last vertex drawn, not the last one skipped, so a
                // run of tiny steps adds up until one is drawn.
                const QPointF p = toView(*points[i]);
                // A skipped vertex records nothing; the ones after it keep their own index.
                if (lastDrawn && QLineF(*lastDrawn, p).length() < MIN_VERTEX_DISTANCE)
                    continue;
                s->lineTo(p.x(), p.y());
                lastDrawn = p;
                polygon->pushViewPoint(p, flatBase + i);
            }
        }
        bandShown = n > 1 && rubberBand;
        if (bandShown)
            drawDashedLineSys({points[n - 1], points[n - 2]});
        // View points are numbered across rings: after an outer ring of 5 points, the first inner
        // ring's vertex 0 has index 5 and its vertex 2 has index 7.
        flatBase += n;
    }
    if (!bandShown)
        destroyDashedLine();
    s->endFill();
}

void BasicRenderer::paintLine(LineStringGeometry* line)
{
    GeometryStyle style = getGeometryStyle(line);
    keepStyle(line, style);
    const bool drawn = line->isBeingDrawn();
    if (!drawn)
        line->resetViewPoints();
    DrawingSurface* s = surfaceOf(line);
    s->clear();
    const PointList& points = line->getOuterRing().getPoints();
    const int n = int(points.size());
    // An empty line leaves its surface cleared and takes the dashed overlay away.
    if (n == 0) {
        destroyDashedLine();
        return;
    }
    lineStyleOf(s, style);
    const QPointF first = toView(*points[0]);
    s->moveTo(first.x(), first.y());
    line->pushViewPoint(first, 0);
    Feature* feature = line->parentFeature();
    if (feature && feature->isEdition()) {
        s->lineStyle(0, style.stroke()->color(), style.stroke()->opacity());
        dashLineTo(s, points, EDITION_LINE_DASH, EDITION_LINE_GAP);
        return;
    }
    for (int i = 1; i < n; ++i) {
        // The last segment is recorded but not visible, since the dashed overlay stands in for it:
        // with 3 points, 0 to 1 is solid and 1 to 2 dashed.
        if (drawn && i == n - 1)
            s->lineStyle(0, 0, 0);
        const QPointF p = toView(*points[i]);
        s->lineTo(p.x(), p.y());
        line->pushViewPoint(p, i);
    }
    if (n > 1 && drawn)
        drawDashedLineSys({points[n - 1], points[n - 2]});
    else
        destroyDashedLine();
}

void BasicRenderer::paintPoint(PointGeometry* point)
{
    GeometryStyle style = getGeometryStyle(point);
    keepStyle(point, style);
    const PointList points = point->pointsSys();
    if (points.isEmpty() || !points[0])
        return;
    const QPointF c = toView(*points[0]);
    if (!point->isBeingDrawn())
        point->resetViewPoints();
    // Recorded before the draw-layer return, so the point has its view position even when no
    // circle is drawn.
    point->pushViewPoint(c, 0);
    // On a draw layer the markers of the edit stand for the points.
    if (dynamic_cast<IDrawVectorLayer*>(layer()))
        return;
    if (style.stroke()->opacity() > 0 && style.fill()->opacity() > 0) {
        DrawingSurface* s = surfaceOf(point);
        s->clear();
        lineStyleOf(s, style);
        s->beginFill(style.fill()->color(), style.fill()->opacity());
        s->drawCircle(c.x(), c.y(), POINT_RADIUS);
        s->endFill();
    }
}

void BasicRenderer::paintEllipse(EllipseGeometry* ellipse)
{
    GeometryStyle style = getGeometryStyle(ellipse);
    keepStyle(ellipse, style);
    const PointList points = ellipse->pointsSys();
    if (points.isEmpty() || !points[0])
        return;
    const Point& centre = *points[0];
    const QPointF c = toView(centre);
    // The offset is the full width, not half, so w and h are diameters in the view. At half a
    // pixel per map unit, a width of 200 gives w = 100, and the ellipse starts 50 left of its
    // centre.
    const double w = QLineF(c, toView(Point(centre.x + ellipse->ellipseWidth(), centre.y))).length();
    const double h = QLineF(c, toView(Point(centre.x, centre.y + ellipse->ellipseHeight()))).length();
    if (!ellipse->isBeingDrawn())
        ellipse->resetViewPoints();
    ellipse->pushViewPoint(c, 0);
    DrawingSurface* s = surfaceOf(ellipse);
    s->clear();
    lineStyleOf(s, style);
    s->beginFill(style.fill()->color(), style.fill()->opacity());
    s->drawEllipse(c.x() - w / 2, c.y() - h / 2, w, h);
    s->endFill();
}

void BasicRenderer::paintText(TextGeometry* text)
{
    GeometryStyle style = getGeometryStyle(text);
    keepStyle(text, style);
    if (!text->isBeingDrawn())
        text->resetViewPoints();
    DrawingSurface* s = surfaceOf(text);
    s->clear();
    const PointList points = text->pointsSys();
    if (points.isEmpty() || !points[0])
        return;
    // An outline no one sees: the box still takes the pointer and the hit tests.
    s->lineStyle(style.stroke()->width(), style.stroke()->color(), 0);
    const QPointF first = toView(*points[0]);
    s->moveTo(first.x(), first.y());
    text->pushViewPoint(first, 0);
    // Four corners are closed by hand, as there is no fill here; with another number of points the
    // surface holds just the start position.
    if (points.size() == 4) {
        for (int i = 1; i < 4; ++i) {
            const QPointF p = toView(*points[i]);
            s->lineTo(p.x(), p.y());
            text->pushViewPoint(p, i);
        }
        s->lineTo(first.x(), first.y());
    }
    // Tested before the height is set just below, which ends the -1 state, so later repaints do
    // not take the focus again.
    if (text->textSysHeight() == -1 && (text->gainFocusOnAdd() || text->isSelectable()))
        text->gainFocus();
    text->setTextSysHeight(m_view->getZoom() * text->ascent());
    text->format().setForeground(QColor(QRgb(style.stroke()->color() & 0xFFFFFF)));
    text->applyFormat();
    text->placeTextOnStage();
    if (text->scaleRatio() < MIN_TEXT_SCALE) {
        DebugLogger::debug(TEXT_TOO_SMALL, "BasicRenderer", "paintText");
        // Hiding the text also makes paintRichText() stop before its box and line.
        text->hide();
    } else {
        text->show();
    }
    text->resetEnveloppe(false);
}

// paintText() goes first: it places the text and settles whether it is shown, and the box and the
// line depend on both.
void BasicRenderer::paintRichText(RichTextGeometry* rich)
{
    paintText(rich);
    // isVisible() is false when an ancestor is hidden. Asked relative to its parent, the text
    // answers for itself alone, so one on a hidden layer still gets its box.
    const bool shown = rich->parentItem() ? rich->isVisibleTo(rich->parentItem()) : rich->isVisible();
    if (!shown)
        return;
    const GeometryStyle style = getGeometryStyle(rich);
    const double w = rich->textField()->shownWidth();
    const double h = rich->textField()->shownHeight() + rich->heightOffset();
    rich->drawBackgroundBox(w, h, style);

    DrawingSurface& line = rich->accrShape()->graphics();
    line.clear();
    bool drawn = false;
    const std::optional<QPointF> t = rich->getPointViewAt(0);
    if (rich->lineAccrPointFrom() && t) {
        const QPointF a = toView(Point(*rich->lineAccrPointFrom()));
        // Column 0, 1 or 2 means the box's left edge, middle or right edge, by where the anchor
        // lies. For a box from 100 to 160, an anchor at 200 attaches at 160, one at 120 at 130 and
        // one at 50 at 100. Rows work likewise from top to bottom.
        const int column = t->x() + w <= a.x() ? 2 : (t->x() <= a.x() ? 1 : 0);
        const int row = t->y() + h <= a.y() ? 2 : (t->y() <= a.y() ? 1 : 0);
        const QPointF attach(t->x() + column * w / 2, t->y() + row * h / 2);
        rich->setLineAccrPointTo(m_view->convertViewToSys(attach));
        // Middle column and middle row together mean that the anchor lies within the box, so there
        // is no line to draw.
        drawn = !(column == 1 && row == 1);
        if (drawn) {
            line.lineStyle(0, style.stroke()->color(), style.stroke()->opacity());
            line.moveTo(attach.x(), attach.y());
            line.lineTo(a.x(), a.y());
        }
    }
    rich->accrShape()->update();
    rich->setHasAccrShape(drawn);
}

// Dashes run from the pen's position, so the caller must first move the pen to the first point.
// Fewer than two points draw nothing, and dash plus gap must be above 0 because it is a divisor.
void BasicRenderer::dashLineTo(DrawingSurface* surface, const PointList& points, double dash, double gap) const
{
    for (int i = 0; i + 1 < points.size(); ++i) {
        const QPointF p = toView(*points[i]);
        const QPointF q = toView(*points[i + 1]);
        const double d = QLineF(p, q).length();
        const double angle = std::atan2(q.y() - p.y(), q.x() - p.x());
        const QPointF u(std::cos(angle), std::sin(angle));
        // The pattern restarts at every vertex, from wherever the pen was left.
        QPointF pen = surface->penPosition();
        const int k = int(std::floor(d / (dash + gap)));
        for (int j = 0; j < k; ++j) {
            pen += u * dash;
            surface->lineTo(pen.x(), pen.y());
            pen += u * gap;
            surface->moveTo(pen.x(), pen.y());
        }
        // With dash 4 and gap 2, a length of 25 gives 4 periods and a rest of 1, so a short dash
        // runs to the vertex. A length of 29 leaves 5, room for a whole dash that stops 1 before
        // it.
        const double rest = d - k * (dash + gap);
        if (rest >= dash) {
            pen += u * dash;
            surface->lineTo(pen.x(), pen.y());
        } else {
            surface->lineTo(q.x(), q.y());
        }
    }
}

// Made on first use under the layer's node; null when there is neither an overlay nor a layer. It
// accepts no mouse buttons, so presses go to what lies beneath.
SurfaceItem* BasicRenderer::getDashedLine()
{
    if (!m_dashedLine && layer()) {
        m_dashedLine = new SurfaceItem(layer()->targetNode());
        m_dashedLine->setAcceptedMouseButtons(Qt::NoButton);
    }
    return m_dashedLine.data();
}

// Deleting null does nothing, so this may be called when no overlay exists; getDashedLine() makes
// a new one when needed.
void BasicRenderer::destroyDashedLine()
{
    delete m_dashedLine.data();
    m_dashedLine = nullptr;
}

// Takes map coordinates and fetches the transform itself, so it does not depend on a
// paintGeometry() call around it. The overlay is cleared first, so a new band replaces the last
// one.
void BasicRenderer::drawDashedLineSys(const PointList& points)
{
    IMapView* view = m_view.data();
    if (points.isEmpty() || !view || !view->hasExtent())
        return;
    m_transform = view->viewTransform();
    SurfaceItem* overlay = getDashedLine();
    if (!overlay)
        return;
    DrawingSurface& s = overlay->graphics();
    s.clear();
    s.lineStyle(1, 0xFF0000, 1);
    DashedLine dashed(&s, RUBBER_BAND_DASH, RUBBER_BAND_GAP);
    const QPointF first = toView(*points[0]);
    dashed.moveTo(first.x(), first.y());
    for (int i = 1; i < points.size(); ++i) {
        const QPointF p = toView(*points[i]);
        dashed.lineTo(p.x(), p.y());
    }
    // Not a feature of any paint: the layer's image is told on its own.
    if (IRenderTarget* target = layer())
        target->markImageStale();
}
