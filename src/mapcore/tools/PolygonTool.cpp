/*
 * Builds a shape from two kinds of points in one geometry: vertices placed by presses and, behind
 * them, a moving run that is replaced as the pointer moves. follow() computes the run; a press
 * takes it off and adds clones of it as lasting vertices. m_tempPointAdded alone says whether the
 * run is in the geometry, while m_latestTemporaryPoints gives its length and stays filled after a
 * press. Taking the run off therefore needs both the flag and the length of the run last appended.
 */
#include "mapcore/tools/PolygonTool.h"

#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapInputEvent.h"

PolygonTool::PolygonTool(ToolManager* toolManager, QObject* parent) : EditionTool(toolManager, parent) {}

void PolygonTool::addListeners()
{
    if (MapContainer* map = inputContainer()) {
        map->addEventListener(MapInputEvent::MOUSE_DOWN, this, &PolygonTool::onPress);
        map->addEventListener(MapInputEvent::MOUSE_MOVE, this, &PolygonTool::onMove);
    }
}

void PolygonTool::removeListeners()
{
    if (MapContainer* map = inputContainer()) {
        map->removeEventListener(MapInputEvent::MOUSE_DOWN, this, &PolygonTool::onPress);
        map->removeEventListener(MapInputEvent::MOUSE_MOVE, this, &PolygonTool::onMove);
        map->removeEventListener(MapInputEvent::DOUBLE_CLICK, this, &PolygonTool::onDoubleClick);
    }
    m_listensToDoubleClick = false;
    EditionTool::removeListeners();
    finishShape();
}

void PolygonTool::removeTemporaryPoints()
{
    if (!m_tempPointAdded)
        return;
    if (Geometry* g = currentGeometry())
        g->deletePointsFromEnd(int(m_latestTemporaryPoints.size()));
    m_tempPointAdded = false;
}

void PolygonTool::finishShape(const MapInputEvent* event)
{
    // Must run before the base class finishes the shape, while isDrawing() and the geometry still
    // describe it. With an event the step is skipped: a closing press has already taken the run
    // off, and on a double click this override leaves it in.
    if (isDrawing() && !event && getGeometryType() == GeometryType::POLYGON)
        // Switched off: the moving run goes, the vertices placed stay.
        removeTemporaryPoints();
    EditionTool::finishShape(event);
    m_latestPointReferenceSnapLine.reset();
    m_beforeLatestPointReference.reset();
    m_latestTemporaryPoints.clear();
    m_tempPointAdded = false;
    m_firstPointAdded.reset();
    m_lastPointAdded.reset();
}

void PolygonTool::follow(const QPointF& p)
{
    const std::optional<PointReference> snap = getSnapPoint(p);
    // Length of the old run, read before the list is replaced below. If a snap path of 3 points
    // gives way to a plain pointer position, 3 points are deleted and 1 is pushed.
    const int k = int(m_latestTemporaryPoints.size());
    PointList run{Point::create(p)};
    if (snap) {
        m_latestSnappedPoint = snap;
        run = {snap->point->clone()};
        if (const std::optional<PointList> path =
                getSnapPointLine(m_latestPointReferenceSnapLine, snap, m_beforeLatestPointReference))
            run = Point::cloneList(*path);
    } else {
        m_latestSnappedPoint.reset();
    }
    m_latestTemporaryPoints = run;
    // Before the first press the run is only remembered; onPress() then uses it for the first
    // vertices.
    if (!isDrawing())
        return;
    Geometry* g = currentGeometry();
    if (!g)
        return;
    if (m_tempPointAdded)
        g->deletePointsFromEnd(k);
    for (const PointPtr& point : std::as_const(m_latestTemporaryPoints))
        g->pushSysPoint(point);
    m_tempPointAdded = true;
    if (macroCommand())
        macroCommand()->refresh();
}

void PolygonTool::onMove(MapInputEvent& event)
{
    m_lastPointer = event.localPos;
    if (const std::optional<QPointF> p = toSys(event.localPos))
        follow(*p);
}

void PolygonTool::onPress(MapInputEvent& event)
{
    if (!isDrawable())
        return;
    MapContainer* map = inputContainer();
    // The flag keeps later presses from registering the listener again. onDoubleClick() takes the
    // listener off, and the next press puts it back.
    if (map && !m_listensToDoubleClick) {
        map->addEventListener(MapInputEvent::DOUBLE_CLICK, this, &PolygonTool::onDoubleClick);
        m_listensToDoubleClick = true;
    }
    const std::optional<QPointF> p = toSys(event.localPos);
    if (!p)
        return;
    // A finger reaches the map without moving over it first: the run and
    // the snap follow it to the press, as a pointer moving there would.
    if (m_lastPointer != event.localPos) {
        m_lastPointer = event.localPos;
        follow(*p);
    }

    const int k = int(m_latestTemporaryPoints.size());
    PointList run = m_latestTemporaryPoints;
    // Happens when a shape has just been finished and the next press falls on the same pixel:
    // finishShape() emptied the run but m_lastPointer still matches, so follow() was not called.
    // The last snap survives finishShape() and is used here.
    if (run.isEmpty())
        run = {m_latestSnappedPoint ? m_latestSnappedPoint->point : Point::create(*p)};
    const PointPtr pressed = m_latestSnappedPoint ? m_latestSnappedPoint->point : Point::create(*p);
    // Needs the snap of the previous press, so it comes before that is overwritten below. For a
    // run A, B, C it keeps B, the point before the new end; follow() passes both references to
    // getSnapPointLine().
    m_beforeLatestPointReference =
        m_latestPointReferenceSnapLine && run.size() > 1 ? run[run.size() - 2] : PointPtr();
    m_latestPointReferenceSnapLine = m_latestSnappedPoint;
    const PointPtr end = run.last();

    // A repeated press on the last vertex adds nothing. This is tested before the closing test
    // because after one press the first and last vertex can be the same point, and a second press
    // there must not close the shape.
    if (m_lastPointAdded && end->sameCoordinates(*m_lastPointAdded))
        return;
    Geometry* g = currentGeometry();
    if (isDrawing() && m_firstPointAdded && end->sameCoordinates(*m_firstPointAdded)) {
        if (m_tempPointAdded && g)
            g->deletePointsFromEnd(k);
        m_tempPointAdded = false;
        for (const PointPtr& point : std::as_const(run))
            addPointToGeometry(point->clone(), false);
        finishShape(&event);
        return;
    }
    if (isDrawing()) {
        if (m_tempPointAdded && g)
            g->deletePointsFromEnd(k);
        m_tempPointAdded = false;
    } else {
        m_firstPointAdded = pressed->clone();
    }
    for (const PointPtr& point : std::as_const(run))
        addPointToGeometry(point->clone(), false);
    if (macroCommand())
        macroCommand()->refresh();
    // Read again instead of using g, which was fetched before the points were added and may be
    // null on the first press.
    if (Geometry* drawn = currentGeometry())
        drawn->setIsSymbol(false);
    m_lastPointAdded = end->clone();
}

void PolygonTool::onDoubleClick(MapInputEvent& event)
{
    if (MapContainer* map = inputContainer())
        map->removeEventListener(MapInputEvent::DOUBLE_CLICK, this, &PolygonTool::onDoubleClick);
    m_listensToDoubleClick = false;
    Geometry* g = currentGeometry();
    if (!isDrawing() || !g)
        return;
    // With the minimum of 3, a geometry holding 3 points gives n = 4 and the shape is finished;
    // one holding 2 gives n = 3, and its last point is deleted instead.
    const int n = int(g->pointsSys().size()) + 1;
    if (n > getMinimumPointsToFinish())
        finishShape(&event);
    else
        g->deletePointsFromEnd(1);
}
