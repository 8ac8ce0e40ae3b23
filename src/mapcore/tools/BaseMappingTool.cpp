/*
 * Turns button steps and one-pointer drags into pans of the map. The step pans compute a pixel
 * offset and go through panBy() to MapNavigation. A drag runs from beginPress() through
 * onMouseDragged(), which sends pixel steps to the container, to applyPanAt(), which issues one
 * extent command; endPress() or clearPress() resets the state. m_panning holds from the press on,
 * m_actualPan only once the drag counts as a pan.
 */
#include "mapcore/tools/BaseMappingTool.h"

#include "mapcore/view/Constants.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/tools/MapNavigation.h"

#include <QLineF>

BaseMappingTool::BaseMappingTool(ToolManager* toolManager, QObject* parent) : Tool(toolManager, parent) {}

double BaseMappingTool::mapWidth() const
{
    return mapContainer() ? mapContainer()->mapWidth() : 0;
}

double BaseMappingTool::mapHeight() const
{
    return mapContainer() ? mapContainer()->mapHeight() : 0;
}

void BaseMappingTool::panBy(double dx, double dy)
{
    MapNavigation::panBy(mapContainer(), commandManager(), dx, dy);
}

void BaseMappingTool::zoomBy(double factor, std::optional<QPointF> point)
{
    MapNavigation::zoomBy(mapContainer(), commandManager(), factor, point);
}

void BaseMappingTool::addModifyExtentCommand(const MapExtent& newExtent, std::optional<MapExtent> oldExtent)
{
    MapNavigation::addModifyExtentCommand(mapContainer(), commandManager(), newExtent, oldExtent);
}

bool BaseMappingTool::hasClickedNoPanListener() const
{
    return mapContainer() && mapContainer()->hasEventListener(MapEvent::ON_CLICKED_NO_PAN);
}

double BaseMappingTool::tolerance() const
{
    // The zoom serves as map units per pixel: at a zoom of 10, one pixel of tolerance is 10 map
    // units.
    return mapContainer() ? Constants::TOLERANCE * mapContainer()->getZoom() : 0;
}

void BaseMappingTool::panUp(Event*)
{
    // Looking further up means moving the content down, hence the positive dy: with the default
    // fraction a height of 600 gives about 200 pixels. The other steps follow the same sign rule.
    panBy(0, mapHeight() * m_panFraction);
}

void BaseMappingTool::panDown(Event*)
{
    panBy(0, -mapHeight() * m_panFraction);
}

void BaseMappingTool::panLeft(Event*)
{
    panBy(mapWidth() * m_panFraction, 0);
}

void BaseMappingTool::panRight(Event*)
{
    panBy(-mapWidth() * m_panFraction, 0);
}

void BaseMappingTool::panUpLeft(Event*)
{
    panBy(mapWidth() * m_panFraction, mapHeight() * m_panFraction);
}

void BaseMappingTool::panUpRight(Event*)
{
    panBy(-mapWidth() * m_panFraction, mapHeight() * m_panFraction);
}

void BaseMappingTool::panDownLeft(Event*)
{
    panBy(mapWidth() * m_panFraction, -mapHeight() * m_panFraction);
}

void BaseMappingTool::panDownRight(Event*)
{
    panBy(-mapWidth() * m_panFraction, -mapHeight() * m_panFraction);
}

void BaseMappingTool::prepareForPanning()
{
    if (MapContainer* container = mapContainer())
        container->onStartPanning();
}

void BaseMappingTool::donePanning()
{
    if (MapContainer* container = mapContainer())
        container->onStopPanning();
}

void BaseMappingTool::beginPress(const QPointF& p)
{
    m_panning = true;
    m_pmouse = p;
    m_originPanView = p;
    // The map point under the press anchors the pan; onMouseDragged() replaces it when the pan
    // starts only later.
    m_originPanSystem = mapContainer() ? mapContainer()->convertViewToSys(p) : std::nullopt;
    if (m_panDeltaMin == -1)
        prepareForPanning();
}

void BaseMappingTool::onMouseDragged(double x, double y)
{
    MapContainer* container = mapContainer();
    if (!m_panning || !container)
        return;
    const QPointF p(x, y);
    m_panDifference = m_pmouse ? p - *m_pmouse : QPointF();
    m_pmouse = p;

    if (!m_actualPan && m_panDeltaMin > 0) {
        if (!m_originPanView)
            return;
        // With a minimum of 15, a press at x 0 and moves to 10, 16 and 20 do this: 10 is ignored,
        // 16 starts the pan with a zero step, and 20 sends a step of 4.
        if (QLineF(*m_originPanView, p).length() < m_panDeltaMin)
            return;
        // The movement up to here is not applied: from now on the map follows the pointer.
        prepareForPanning();
        m_panDifference = QPointF();
        m_originPanSystem = container->convertViewToSys(p);
    }
    // Once m_actualPan is set, the distance test is skipped for the rest of the drag, even if the
    // pointer comes back near the press.
    m_originPanView.reset();
    m_actualPan = true;

    if (m_panDifference.isNull() && !m_passZeroMoves)
        return;
    container->onPanned(m_panDifference);
}

void BaseMappingTool::applyPanAt(const QPointF& r)
{
    MapContainer* container = mapContainer();
    if (!container || !m_originPanSystem)
        return;
    const std::optional<QPointF> under = container->convertViewToSys(r);
    if (!under)
        return;
    MapExtent extent = container->getExtent();
    extent.addOffset(*under - *m_originPanSystem);
    addModifyExtentCommand(extent);
}

void BaseMappingTool::dispatchClickedNoPan(const QPointF& r)
{
    if (MapContainer* container = mapContainer()) {
        MapEvent event(MapEvent::ON_CLICKED_NO_PAN, {r, tolerance()});
        container->dispatchEvent(event);
    }
}

void BaseMappingTool::dispatchInfoTap(const std::optional<QPointF>& p, double holdDelay)
{
    if (holdDelay < 100 || !p)
        return;
    MapContainer* container = inputContainer();
    if (!container)
        return;
    const std::optional<QPointF> point = container->convertViewToSys(*p);
    if (!point)
        return;
    // From here on p must not be read: it can refer to a tool's member that a listener empties
    // during the dispatch, as AllInOneTool::onLongClick() does.
    MapEvent event(MapEvent::ON_CLICK_MAP_INFO, {*point, tolerance()});
    container->dispatchEvent(event);
}

void BaseMappingTool::endPress()
{
    // The state is cleared before donePanning(), so that code it calls already sees no press under
    // way.
    m_panning = false;
    m_actualPan = false;
    m_originPanView.reset();
    donePanning();
}

void BaseMappingTool::clearPress()
{
    m_panning = false;
    m_actualPan = false;
    m_originPanView.reset();
}
