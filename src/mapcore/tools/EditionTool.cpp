/*
 * Shared base of the tools that draw shapes point by point, selection tools among them. The first
 * addPointToGeometry() opens a macro command on the draw layer, later points join it, and
 * finishShape() ends it. While m_isDrawing is set the layer does not change; a new one waits in
 * m_pendingDrawLayer. Selection tools draw on the map's selection layer instead and report the
 * finished shape with a DrawSelectionEvent, put off while Control is held until eventFilter() sees
 * the key released. The snap methods find and mark a snap point and trace the outline between two
 * vertices.
 */
#include "mapcore/tools/EditionTool.h"

#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/commands/AddPointCommand.h"
#include "mapcore/tools/DrawSelectionEvent.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/render/DrawingSurface.h"
#include "mapcore/tools/IDrawSelectionTool.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapInputEvent.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/view/SnapMode.h"
#include "mapcore/render/SurfaceItem.h"
#include "mapcore/layers/ToolTipEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineF>

EditionTool::EditionTool(ToolManager* toolManager, QObject* parent) : Tool(toolManager, parent) {}

EditionTool::~EditionTool()
{
    if (m_listensToKeys && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    destroySnapIndicator();
}

bool EditionTool::isSelectionTool() const
{
    return dynamic_cast<const IDrawSelectionTool*>(this) != nullptr;
}

void EditionTool::activate()
{
    Tool::activate();
    if (!isActive())
        return;
    if (MapContainer* map = mapContainer())
        setDrawLayer(dynamic_cast<IDrawVectorLayer*>(map->layerManager()->getSelectedOrTopDrawLayer()));
    // The filter sits on the application so that the release of Control is seen whichever object
    // has the focus. m_listensToKeys keeps it to one installation and tells when it has to be
    // removed.
    if (isSelectionTool() && !m_listensToKeys && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_listensToKeys = true;
    }
    ToolTipEvent hide(ToolTipEvent::HIDE_TOOLTIP_LAYER);
    EventBroker::broadcast(hide);
}

void EditionTool::removeListeners()
{
    Tool::removeListeners();
    if (m_listensToKeys && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_listensToKeys = false;
    }
    destroySnapIndicator();
    ToolTipEvent show(ToolTipEvent::SHOW_TOOLTIP_LAYER);
    EventBroker::broadcast(show);
}

DrawVectorLayer* EditionTool::drawLayer() const
{
    // A selection tool looks its layer up at each call and ignores m_drawLayer, so setDrawLayer()
    // does not affect where it draws.
    if (!isSelectionTool())
        return m_drawLayer.data();
    MapContainer* map = mapContainer();
    auto* selection = map ? dynamic_cast<DrawVectorLayer*>(map->layerManager()->getSelectionLayer()) : nullptr;
    if (!selection)
        DebugLogger::error(NO_SELECTION_LAYER, this, QStringLiteral("get drawLayer"));
    return selection;
}

void EditionTool::setDrawLayer(IDrawVectorLayer* layer)
{
    auto* draw = dynamic_cast<DrawVectorLayer*>(layer);
    if (draw == m_drawLayer)
        return;
    // The open macro command was made for the current layer, so the switch waits for
    // finishShape().
    if (m_isDrawing) {
        m_pendingDrawLayer = draw;
        DebugLogger::info(LAYER_KEPT_FOR_LATER, this, QStringLiteral("set drawLayer"));
        return;
    }
    destroySnapIndicator();
    m_drawLayer = draw;
}

bool EditionTool::isDrawable() const
{
    DrawVectorLayer* layer = m_drawLayer.data();
    if (isSelectionTool())
        layer = drawLayer();
    return layer && layer->isVisible();
}

Geometry* EditionTool::currentGeometry() const
{
    // finishShape() does not clear the macro command, so after a shape has ended this still asks
    // the last one.
    return m_macroCommand ? m_macroCommand->geometry() : nullptr;
}

std::optional<QPointF> EditionTool::toSys(const QPointF& viewPoint) const
{
    MapContainer* map = inputContainer() ? inputContainer() : mapContainer();
    return map ? map->convertViewToSys(viewPoint) : std::nullopt;
}

void EditionTool::addPointToGeometry(const PointPtr& point, bool refresh)
{
    if (!m_isDrawing) {
        DrawVectorLayer* layer = drawLayer();
        // Without a layer the point is dropped and no shape begins; the next point tries again.
        if (!layer)
            return;
        m_macroCommand = std::make_shared<AddFeatureMacroCommand>(commandManager(), layer, getGeometryType());
        m_isDrawing = true;
    }
    AddPointCommand::create(commandManager(), m_macroCommand, point)->execute();
    if (refresh)
        m_macroCommand->refresh();
}

void EditionTool::finishShape(const MapInputEvent* event)
{
    if (!m_isDrawing)
        return;
    // Cleared first, so that a setDrawLayer() call made while the macro ends takes effect at once.
    m_isDrawing = false;
    if (m_pendingDrawLayer) {
        m_drawLayer = m_pendingDrawLayer;
        m_pendingDrawLayer = nullptr;
        DebugLogger::info(LAYER_SWITCHED, this, QStringLiteral("finishShape"));
    }
    if (m_macroCommand)
        m_macroCommand->endMacro();

    // The macro has ended by now, so the selection event goes out after the shape's last change.
    // Without an input event no selection is reported.
    if (!isSelectionTool() || !event)
        return;
    // Control held means that more shapes may follow: the event waits for endContinuousDrawing().
    if (event->modifiers.testFlag(Qt::ControlModifier)) {
        m_continuousDrawing = true;
        return;
    }
    m_continuousDrawing = false;
    if (MapContainer* map = mapContainer()) {
        DrawSelectionEvent finished(DrawSelectionEvent::ON_DRAW_SELECTION_FINISHED, event->shiftKey());
        map->dispatchEvent(finished);
    }
}

void EditionTool::endContinuousDrawing(bool addToSelection)
{
    m_continuousDrawing = false;
    if (MapContainer* map = mapContainer()) {
        DrawSelectionEvent finished(DrawSelectionEvent::ON_DRAW_SELECTION_FINISHED, addToSelection);
        map->dispatchEvent(finished);
    }
}

bool EditionTool::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && m_continuousDrawing) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Holding a key down can produce repeated releases, which must not end the drawing. Shift
        // is read at this moment, not when the shape was finished.
        if (key->key() == Qt::Key_Control && !key->isAutoRepeat())
            endContinuousDrawing(key->modifiers().testFlag(Qt::ShiftModifier));
    }
    return Tool::eventFilter(watched, event);
}

int EditionTool::getGeometryType() const
{
    DebugLogger::error(GEOMETRY_TYPE_NOT_OVERRIDDEN, this, QStringLiteral("getGeometryType"));
    return -1;
}

std::optional<PointReference> EditionTool::getSnapPoint(const QPointF& point)
{
    DrawVectorLayer* layer = drawLayer();
    if (!layer)
        return std::nullopt;
    std::optional<PointReference> reference = layer->getBestSnapPoint(point);
    if (reference && reference->point) {
        // The mark is only a side effect: when the point has no view position, the reference is
        // still returned.
        const std::optional<QPointF> view =
            layer->mapContainer() ? layer->mapContainer()->convertSysToView(reference->point->toPointF()) : std::nullopt;
        if (view)
            displaySnapIndicator(*view);
        return reference;
    }
    destroySnapIndicator();
    return std::nullopt;
}

std::optional<PointList> EditionTool::getSnapPointLine(const std::optional<PointReference>& start,
                                                      const std::optional<PointReference>& end,
                                                      const PointPtr& avoid) const
{
    if (!start || !end)
        return std::nullopt;
    MapContainer* map = mapContainer();
    if (!map || map->snapMode() != SnapMode::SNAP_LINE)
        return std::nullopt;
    Geometry* geometry = start->parentGeometry.data();
    if (!geometry || start->index == -1) {
        DebugLogger::info(NO_START_GEOMETRY, this, QStringLiteral("getSnapPointLine"));
        return std::nullopt;
    }
    if (!qobject_cast<LineStringGeometry*>(geometry) && !qobject_cast<PolygonGeometry*>(geometry))
        return std::nullopt;
    if (!end->parentGeometry || end->parentGeometry.data() != geometry)
        return std::nullopt;
    if (start->index == end->index && !avoid)
        return std::nullopt;

    const PointList v = geometry->pointsSys();
    const int n = int(v.size());
    const int s = start->index;
    const int e = end->index;
    if (s < 0 || e < 0 || s >= n || e >= n)
        return std::nullopt;
    const auto dist = [&](int a, int b) { return QLineF(v[a]->toPointF(), v[b]->toPointF()).length(); };
    const int lo = std::min(s, e);
    const int hi = std::max(s, e);
    const bool forward = e > s;

    // Both paths leave out the start vertex and finish with the end vertex. With 6 vertices, s 1
    // and e 4, direct is 2, 3, 4 and around is 0, 5, 4; with s 4 and e 1 they are 3, 2, 1 and 5,
    // 0, 1.
    PointList direct;
    PointList around;
    if (forward) {
        for (int i = s + 1; i <= e; ++i)
            direct.append(v[i]);
        for (int i = s - 1; i >= 0; --i)
            around.append(v[i]);
        for (int i = n - 1; i >= e; --i)
            around.append(v[i]);
    } else {
        for (int i = s - 1; i >= e; --i)
            direct.append(v[i]);
        for (int i = s + 1; i <= n - 1; ++i)
            around.append(v[i]);
        for (int i = 0; i <= e; ++i)
            around.append(v[i]);
    }
    double directLength = 0;
    for (int i = lo; i < hi; ++i)
        directLength += dist(i, i + 1);
    // Begins with the closing edge between the last and first vertex, then adds the edges outside
    // lo to hi: for 1 and 4 of 6 vertices these are 5-0, 4-5 and 0-1.
    double aroundLength = dist(n - 1, 0);
    for (int i = hi; i < n - 1; ++i)
        aroundLength += dist(i, i + 1);
    for (int i = 0; i < lo; ++i)
        aroundLength += dist(i, i + 1);

    bool takeDirect = directLength < aroundLength;
    const PointList& chosen = takeDirect ? direct : around;
    // The point to avoid steers the choice: if the shorter path begins there, the comparison is
    // turned round and the longer path is taken.
    if (avoid && !chosen.isEmpty() && chosen.first()->sameCoordinates(*avoid))
        takeDirect = directLength > aroundLength;
    const PointList& path = takeDirect ? direct : around;
    // Neighbouring vertices give a direct path of the end vertex alone, which leaves nothing to
    // trace between them.
    if (path.size() < 2)
        return std::nullopt;
    return path;
}

void EditionTool::displaySnapIndicator(const QPointF& viewPoint)
{
    DrawVectorLayer* layer = drawLayer();
    if (!layer)
        return;
    // One item is reused for successive marks. It moves to the new parent when drawLayer() has
    // changed since, as after the pending switch in finishShape(), which does not destroy it.
    if (!m_snapIndicator) {
        m_snapIndicator = new SurfaceItem(layer);
    } else if (m_snapIndicator->parentItem() != layer) {
        m_snapIndicator->setParentItem(layer);
    }
    m_snapIndicator->setZValue(1);
    DrawingSurface& surface = m_snapIndicator->graphics();
    surface.clear();
    surface.beginFill(SNAP_INDICATOR_COLOR, 1);
    surface.drawCircle(viewPoint.x(), viewPoint.y(), SNAP_INDICATOR_RADIUS);
    surface.endFill();
    m_snapIndicator->update();
    layer->update();
}

SurfaceItem* EditionTool::getSnapIndicator() const
{
    return m_snapIndicator.data();
}

void EditionTool::destroySnapIndicator()
{
    if (!m_snapIndicator)
        return;
    // Read before the deletion, since the item cannot be asked afterwards; the parent is then
    // repainted without the mark.
    QGraphicsItem* parent = m_snapIndicator->parentItem();
    delete m_snapIndicator.data();
    m_snapIndicator = nullptr;
    if (parent)
        parent->update();
}
