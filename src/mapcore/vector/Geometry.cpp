/*
 * Keeps a geometry's map vertices beside the pixel vertices drawn from them, and answers edits,
 * measures, searches and painting from the two. Changes to the vertex list go through liveList(),
 * and do nothing when it gives no list. Each pixel vertex carries the index of its map vertex, so
 * a hit on screen leads back to the vertex to change. A new style is taken only while the dirty
 * mark is set. The drawing lives in a surface that paint() replays, and hover events leave as
 * pointer events.
 */
#include "mapcore/vector/Geometry.h"

#include "mapcore/view/DisplayNode.h"
#include "mapcore/render/DrawingSurface.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/GeometryUtils.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/view/PointerEvent.h"
#include "mapcore/vector/VectorLayerEventType.h"
#include "protocol/log/DebugLogger.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>

#include <cmath>

Geometry::Geometry(Feature* feature, const PointList& points, bool isHole)
{
    setAcceptHoverEvents(true);
    // The geometry joins the feature's list here, before its vertices are stored, so code reached
    // from addGeometry cannot count on them yet.
    setParentFeature(feature);
    m_pointsSys = points;
    m_isHole = isHole;
}

Geometry::~Geometry()
{
    // The entry is dropped only when the geometry really is in its parent's list; otherwise the
    // feature would keep a dangling pointer or be searched for nothing.
    if (m_parentFeature && m_listedIn == m_parentFeature)
        m_parentFeature->m_geometries.removeOne(this);
}

Feature* Geometry::parentFeature() const
{
    return m_parentFeature;
}

void Geometry::setParentFeature(Feature* feature)
{
    // Null is ignored, so this cannot detach a geometry: it only moves it from one feature to
    // another.
    if (!feature || feature == m_parentFeature)
        return;
    if (m_parentFeature)
        m_parentFeature->removeGeometry(this);
    m_parentFeature = feature;
    feature->addGeometry(this);
}

// The list is a copy but its points are shared: adding or removing entries in it leaves the
// geometry alone, while changing a point's coordinates moves the geometry's vertex.
PointList Geometry::pointsSys() const
{
    const PointList* list = liveList();
    return list ? *list : PointList();
}

void Geometry::setPointsSys(const PointList& points)
{
    if (PointList* list = liveList())
        *list = points;
}

std::optional<QPointF> Geometry::getPointViewAt(int index) const
{
    if (index < 0 || index >= m_pointsView.size())
        return std::nullopt;
    return m_pointsView[index];
}

int Geometry::sysIndexOfViewIndex(int viewIndex) const
{
    if (viewIndex < 0 || viewIndex >= m_viewSysIndexes.size())
        return -1;
    return m_viewSysIndexes[viewIndex];
}

// Both lists are emptied together, because position i in one describes position i in the other.
void Geometry::resetViewPoints()
{
    m_pointsView = QList<QPointF>();
    m_viewSysIndexes = QList<int>();
}

void Geometry::pushViewPoint(const QPointF& point, int sysIndex)
{
    if (m_isBeingDrawn)
        return;
    appendViewPoint(point, sysIndex);
}

void Geometry::appendViewPoint(const QPointF& point, int sysIndex)
{
    // Without a map index the pixel vertex's own position stands in, so this must run before the
    // point is appended: with two points already there, the new one gets index 2.
    m_viewSysIndexes.append(sysIndex >= 0 ? sysIndex : int(m_pointsView.size()));
    m_pointsView.append(point);
}

// The final style wins over the current one. Reading it also clears the dirty mark, so a
// setGeometryStyle that follows is ignored until a change of selection or drawing state sets the
// mark again.
GeometryStyle* Geometry::geometryStyle()
{
    if (m_finalGeometryStyle) {
        m_dirtyGeometryStyle = false;
        return &*m_finalGeometryStyle;
    }
    return m_geometryStyle ? &*m_geometryStyle : nullptr;
}

void Geometry::setGeometryStyle(const GeometryStyle* style)
{
    if (!style || (m_geometryStyle && style == &*m_geometryStyle) || !m_dirtyGeometryStyle)
        return;
    // The first style received while unselected becomes the final one. From then on the final
    // style is what gets stored here, whatever style is passed. A style received while selected,
    // with no final one yet, is kept as the current style only.
    const GeometryStyle* taken = style;
    if (m_finalGeometryStyle)
        taken = &*m_finalGeometryStyle;
    else if (!m_isSelected)
        m_finalGeometryStyle = *style;
    m_geometryStyle = *taken;
    m_dirtyGeometryStyle = false;
}

void Geometry::setFinalGeometryStyle(const GeometryStyle* style)
{
    if (!style || (m_finalGeometryStyle && style == &*m_finalGeometryStyle))
        return;
    m_finalGeometryStyle = *style;
}

void Geometry::setGeometryHitArea(QGraphicsItem* hitArea)
{
    // Setting the same item again must stop here, or the delete below would destroy the very item
    // being kept.
    if (hitArea == m_geometryHitArea)
        return;
    delete m_geometryHitArea;
    m_geometryHitArea = hitArea;
    if (hitArea)
        hitArea->setParentItem(this);
}

void Geometry::setIsBeingDrawn(bool drawn)
{
    if (drawn != m_isBeingDrawn) {
        m_isBeingDrawn = drawn;
        m_dirtyGeometryStyle = true;
    } else {
        // Repeating the same value withdraws the permission to restyle, whereas setIsSelected
        // leaves the mark untouched in that case.
        m_dirtyGeometryStyle = false;
    }
}

void Geometry::setIsSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    m_dirtyGeometryStyle = true;
}

void Geometry::setIsAdded(bool added)
{
    // The feature is told before the flag is written, so code reached from onModification still
    // reads the old value. Passing true again tells it again.
    if (added && m_parentFeature)
        m_parentFeature->onModification(VectorLayerEventType::GEOMETRY);
    m_isAdded = added;
}

void Geometry::setIsEdited(bool edited)
{
    if (edited && m_parentFeature)
        m_parentFeature->onModification(VectorLayerEventType::GEOMETRY);
    m_isEdited = edited;
}

bool Geometry::isSnap() const
{
    return m_parentFeature && m_parentFeature->isSnap();
}

bool Geometry::isPartOfSelectionLayer() const
{
    return m_parentFeature && m_parentFeature->isPartOfSelectionLayer();
}

double Geometry::getSurface(const QString& code)
{
    return GeometryUtils::calculateSurface(pointsSys(), code);
}

double Geometry::getPerimeter(const QString& code)
{
    return GeometryUtils::calculatePerimeter(pointsSys(), code, true);
}

PointPtr Geometry::getPointSysAt(int index) const
{
    const PointList* list = liveList();
    if (!list || index < 0 || index >= list->size())
        return {};
    return list->at(index);
}

void Geometry::replacePointSysAt(int index, const PointPtr& point)
{
    PointList* list = liveList();
    if (list && index >= 0 && index < list->size())
        (*list)[index] = point;
}

void Geometry::addPointSysAt(int index, const PointPtr& point)
{
    PointList* list = liveList();
    if (!list || index < 0)
        return;
    // An index past the end appends: 9 on a list of four vertices puts the point at position 4.
    if (index >= list->size())
        list->append(point);
    else
        list->insert(index, point);
}

// Removes the first matching entry and returns the position it had, or -1 when nothing was
// removed.
int Geometry::removePoint(const PointPtr& point)
{
    PointList* list = liveList();
    if (!list || !point)
        return -1;
    const qsizetype index = list->indexOf(point);
    if (index >= 0)
        list->removeAt(index);
    return int(index);
}

void Geometry::pushSysPoint(const PointPtr& point)
{
    if (PointList* list = liveList())
        list->append(point);
}

void Geometry::concatSysPoints(const PointList& points)
{
    for (const PointPtr& p : points)
        pushSysPoint(p);
}

void Geometry::deletePointsFromEnd(int count)
{
    PointList* list = liveList();
    if (!list || count <= 0)
        return;
    // Asking for more than there is empties the list: 3 vertices less 5 gives 0, not a negative
    // size.
    list->resize(std::max<qsizetype>(0, list->size() - count));
}

// Computed on first use, then kept whatever happens to the vertices, until resetEnveloppe is
// called.
std::optional<QRectF> Geometry::envelope()
{
    if (!m_envelope)
        m_envelope = GeometryUtils::calculEmpriseSys(pointsSys());
    return m_envelope;
}

void Geometry::resetEnveloppe(bool propagate)
{
    m_envelope.reset();
    // The feature caches the union of its geometries' envelopes, which would keep the old extent
    // if only this one were dropped.
    if (propagate && m_parentFeature)
        m_parentFeature->resetEnveloppe();
}

// Subtracts the offset from the points themselves, so every list that shares them sees the move:
// (10, 5) with offset (2, 1) becomes (8, 4).
void Geometry::addOffsetToPointArray(const PointList& points, const QPointF& offset)
{
    for (const PointPtr& p : points) {
        if (!p)
            continue;
        p->x -= offset.x();
        p->y -= offset.y();
    }
}

void Geometry::transformMe(const QTransform& matrix)
{
    IMapView* container = m_parentFeature ? m_parentFeature->mapView() : nullptr;
    if (!container)
        return;
    // Every vertex from its place in pixels now, not from the pixel list: the
    // renderer leaves out vertices too close to the previous one.
    const PointList points = pointsSys();
    for (int i = 0; i < points.size(); ++i) {
        if (!points[i])
            continue;
        const std::optional<QPointF> view = container->convertSysToView(points[i]->toPointF());
        const std::optional<QPointF> sys = view ? container->convertViewToSys(matrix.map(*view)) : std::nullopt;
        // A new point takes the vertex's place, so anyone holding the former one no longer holds a
        // vertex of this geometry. A vertex that fails either conversion stays where it was.
        if (sys)
            replacePointSysAt(i, Point::create(*sys));
    }
}

namespace {
// Drawn through its layer's image in a scene without an index: the scene keeps
// nothing of its bounds and has nothing of its own to repaint.
bool sceneIgnoresDrawing(const QGraphicsItem* item)
{
    const QGraphicsScene* scene = item->scene();
    return scene && (item->flags() & QGraphicsItem::ItemHasNoContents) &&
           scene->itemIndexMethod() == QGraphicsScene::NoIndex;
}
}

void Geometry::clearMe()
{
    if (m_graphics && !m_graphics->isEmpty()) {
        const bool announce = !sceneIgnoresDrawing(this);
        // Qt must be told before the surface is emptied, since boundingRect() reads its answer
        // from that surface.
        if (announce)
            prepareGeometryChange();
        m_graphics->clear();
        if (announce)
            update();
    }
}

// Takes ownership and frees the previous surface. Null is accepted: the bounds and shape are then
// empty and nothing is painted.
void Geometry::setGraphics(std::unique_ptr<IDrawingSurface> graphics)
{
    prepareGeometryChange();
    m_graphics = std::move(graphics);
    update();
}

void Geometry::graphicsChanged()
{
    if (sceneIgnoresDrawing(this))
        return;
    prepareGeometryChange();
    update();
}

void Geometry::show()
{
    // The display change is noted only when the visibility is about to flip, so the test has to
    // come before setVisible.
    if (!isVisible())
        DrawingSurface::noteDisplayChange();
    setVisible(true);
}

void Geometry::hide()
{
    if (isVisible())
        DrawingSurface::noteDisplayChange();
    setVisible(false);
}

void Geometry::setMouseEnabled(bool enabled)
{
    setAcceptHoverEvents(enabled);
    setAcceptedMouseButtons(enabled ? Qt::AllButtons : Qt::NoButton);
}

Geometry::PointAround Geometry::hasPointAroundPointView(const QPointF& p) const
{
    PointAround best;
    const double tolerance = minimalAroundTolerance();
    for (int i = 0; i < m_pointsView.size(); ++i) {
        const QPointF& v = m_pointsView[i];
        const double d = std::hypot(p.x() - v.x(), p.y() - v.y());
        // Both comparisons are strict: a vertex exactly at the tolerance is not near, and of two
        // at the same distance the earlier is kept.
        if (d < tolerance && d < best.distance) {
            best.distance = d;
            best.point = Point::create(v);
            best.index = sysIndexOfViewIndex(i);
        }
    }
    // Set even when no vertex is near, so a result's geometry does not tell whether something was
    // found.
    best.geometry = const_cast<Geometry*>(this);
    return best;
}

QList<Geometry::Segment> Geometry::getIntersectingSegments(const QPointF& p) const
{
    QList<std::pair<QPointF, int>> vertices;
    vertices.reserve(m_pointsView.size());
    for (int i = 0; i < m_pointsView.size(); ++i)
        vertices.append({m_pointsView[i], sysIndexOfViewIndex(i)});
    return segmentsAround(vertices, p, DEFAULT_MINIMUM_SEGMENT_TOLERANCE);
}

QList<Geometry::Segment> Geometry::getIntersectingSegmentsSys(const QPointF& p, double scale) const
{
    const PointList points = pointsSys();
    QList<std::pair<QPointF, int>> vertices;
    vertices.reserve(points.size());
    // Null vertices are skipped but the others keep their real index, so the segment returned
    // still points into the map list.
    for (int i = 0; i < points.size(); ++i)
        if (points[i])
            vertices.append({points[i]->toPointF(), i});
    // The pixel tolerance is brought to map units by the scale: at scale 2 the margin is twice as
    // wide.
    return segmentsAround(vertices, p, DEFAULT_MINIMUM_SEGMENT_TOLERANCE * scale);
}

QList<Geometry::Segment> Geometry::segmentsAround(const QList<std::pair<QPointF, int>>& vertices,
                                                  const QPointF& p, double t) const
{
    const QList<std::pair<int, int>> rings = ringRanges();
    auto ringOf = [&rings](int sysIndex) {
        // Ranges are a first index and a count: with {0, 4} and {4, 3}, index 4 belongs to the
        // second ring and index 7 to none.
        for (int r = 0; r < rings.size(); ++r)
            if (sysIndex >= rings[r].first && sysIndex < rings[r].first + rings[r].second)
                return r;
        return -1;
    };
    QList<Segment> candidates;
    // Tests the segment's box widened by t, not the distance to its line, so callers must still
    // measure. For a segment from (0, 0) to (100, 100), the point (100, 0) is a candidate although
    // it lies about 70 away.
    auto consider = [&](const QPointF& a, const QPointF& b, int index) {
        if (p.x() >= std::min(a.x(), b.x()) - t && p.x() <= std::max(a.x(), b.x()) + t
            && p.y() >= std::min(a.y(), b.y()) - t && p.y() <= std::max(a.y(), b.y()) + t)
            candidates.append(Segment{a, b, const_cast<Geometry*>(this), index});
    };
    const bool closed = hasClosedRings();
    qsizetype start = 0;
    while (start < vertices.size()) {
        // One ring: the run of vertices whose map vertex lies in the same ring.
        const int ring = ringOf(vertices[start].second);
        qsizetype end = start + 1;
        while (end < vertices.size() && ringOf(vertices[end].second) == ring)
            ++end;
        for (qsizetype i = start; i + 1 < end; ++i)
            consider(vertices[i].first, vertices[i + 1].first, vertices[i].second);
        // The closing segment carries the index of the ring's last vertex: vertices 0 to 3 give
        // segments 0, 1, 2, and 3 for the way back to 0. Vertices outside every ring are not
        // closed.
        if (closed && ring >= 0)
            consider(vertices[end - 1].first, vertices[start].first, vertices[end - 1].second);
        start = end;
    }
    return candidates;
}

// Compares coordinates, not identity, so of several vertices at the same place the first is
// returned.
int Geometry::getPointSysIndex(const Point& point) const
{
    const PointList points = pointsSys();
    for (int i = 0; i < points.size(); ++i)
        if (points[i] && points[i]->sameCoordinates(point))
            return i;
    return -1;
}

Geometry* Geometry::clone()
{
    DebugLogger::warn(CLONE_NOT_IMPLEMENTED, this, QStringLiteral("clone"));
    return nullptr;
}

void Geometry::copyStyleTo(Geometry* copy)
{
    // Takes effect only if the copy's dirty mark is still set, and does nothing when this geometry
    // has no style.
    copy->setGeometryStyle(geometryStyle());
}

// By default the whole list is one ring, {0, 5} for five vertices. Ranges index the map list,
// which is what segmentsAround compares against.
QList<std::pair<int, int>> Geometry::ringRanges() const
{
    const PointList* list = liveList();
    return {{0, list ? int(list->size()) : 0}};
}

EventDispatcher* Geometry::eventParent() const
{
    return DisplayNode::eventParentOf(this);
}

QRectF Geometry::boundingRect() const
{
    return m_graphics ? m_graphics->boundingRect() : QRectF();
}

QPainterPath Geometry::shape() const
{
    return m_graphics ? m_graphics->shape() : QPainterPath();
}

void Geometry::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_graphics)
        m_graphics->replay(painter);
}

void Geometry::dispatchPointer(const QString& type, QGraphicsSceneHoverEvent* event)
{
    // The event lives only until the dispatch returns, so a listener that needs it later has to
    // copy it.
    PointerEvent pointer(type, event->pos(), event->scenePos(), event->modifiers().testFlag(Qt::ShiftModifier));
    dispatchEvent(pointer);
}

void Geometry::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    dispatchPointer(PointerEvent::ROLL_OVER, event);
    dispatchPointer(PointerEvent::MOUSE_OVER, event);
}

void Geometry::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    // Leaving mirrors entering: the events go out in the reverse order of hoverEnterEvent.
    dispatchPointer(PointerEvent::MOUSE_OUT, event);
    dispatchPointer(PointerEvent::ROLL_OUT, event);
}

void Geometry::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    dispatchPointer(PointerEvent::MOUSE_MOVE, event);
}
