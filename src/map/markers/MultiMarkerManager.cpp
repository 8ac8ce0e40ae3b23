/*
 * Keeps the marker sets of a map under their ids and connects them with the map, the info bubble
 * and the proximity searches. Sets are registered by hand or made by a factory on first use, and
 * their events are then passed on: removals to the bubble, counts to the search menu, overflows to
 * this object's own listeners. m_order holds the ids in registration order and drives every walk
 * over the sets, while m_shownIds holds the visible ones, oldest first, to limit how many show at
 * once. Map clicks are tested against the bubble, then against the painted pins.
 */
#include "map/markers/MultiMarkerManager.h"

#include "map/search/IMapProxSearchManager.h"
#include "map/markers/IMarkerFactory.h"
#include "map/markers/IMarkerManager.h"
#include "map/markers/IMulipleMarkerManaged.h"
#include "map/bubbles/InfoBubbleManagerBase.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerEvent.h"
#include "map/markers/MarkerManager.h"
#include "map/markers/MarkerManagerCountEvent.h"
#include "map/markers/MarkerManagerEvent.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/markers/MobileMarkerManager.h"
#include "map/view/OverlayCanvas.h"

#include "app/menu/MenuItem.h"
#include "app/menu/ProxSearch.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/log/DebugLogger.h"

// The sets themselves decide whether the queue's answers refresh them.
MultiMarkerManager::MultiMarkerManager(QObject* parent) : ManagerBase(parent) {}

MultiMarkerManager::~MultiMarkerManager() = default;

MapManagerBase* MultiMarkerManager::mapManager() const
{
    return m_mapManager.data();
}

void MultiMarkerManager::setMapManager(MapManagerBase* manager)
{
    if (!manager || manager == m_mapManager)
        return;
    // The listener is taken off the previous manager first, or that one could still deliver its
    // container here.
    if (m_mapManager && m_mapContainerSetListener.isValid())
        m_mapManager->removeEventListener(MapManagerBase::MAP_CONTAINER_SET, m_mapContainerSetListener);
    m_mapManager = manager;
    m_mapContainerSetListener =
        manager->addEventListener(MapManagerBase::MAP_CONTAINER_SET, this, &MultiMarkerManager::onMapContainerSet);
    // The manager may have its container already, in which case waiting for the event alone could
    // leave this object without a map.
    if (manager->mapContainer())
        setMapContainer(manager->mapContainer());
}

void MultiMarkerManager::onMapContainerSet(Event&)
{
    if (!m_mapManager)
        return;
    // One announcement is enough: the listener removes itself, and its handle is cleared so that
    // setMapManager() does not remove it a second time.
    m_mapManager->removeEventListener(MapManagerBase::MAP_CONTAINER_SET, m_mapContainerSetListener);
    m_mapContainerSetListener = {};
    setMapContainer(m_mapManager->mapContainer());
}

MapContainer* MultiMarkerManager::mapContainer() const
{
    return m_mapContainer.data();
}

void MultiMarkerManager::setMapContainer(MapContainer* container)
{
    // The first container is kept and later ones are ignored, which also prevents the three
    // listeners from being added twice.
    if (m_mapContainer || !container)
        return;
    m_mapContainer = container;
    container->addEventListener(MapEvent::ON_CLICKED_NO_PAN, this, &MultiMarkerManager::onClickedNoPan, CLICK_PRIORITY);
    container->addEventListener(MapEvent::PANNED, this, &MultiMarkerManager::onPanned);
    container->addEventListener(MapEvent::STOP_PANNING, this, &MultiMarkerManager::onStopPanning);
}

OverlayCanvas* MultiMarkerManager::markersContainer() const
{
    return m_markersContainer.data();
}

void MultiMarkerManager::setMarkersContainer(OverlayCanvas* container)
{
    m_markersContainer = container;
}

OverlayCanvas* MultiMarkerManager::infoBubbleContainer() const
{
    return m_infoBubbleContainer.data();
}

void MultiMarkerManager::setInfoBubbleContainer(OverlayCanvas* container)
{
    m_infoBubbleContainer = container;
}

QHash<QString, IMarkerManager*> MultiMarkerManager::markerManagers() const
{
    QHash<QString, IMarkerManager*> managers;
    // An id can outlive its set: its pointer then reads null and the id is left out of the result.
    for (const QString& id : m_order) {
        if (IMarkerManager* manager = m_markerManagers.value(id))
            managers.insert(id, manager);
    }
    return managers;
}

void MultiMarkerManager::setMarkerManagers(const QHash<QString, IMarkerManager*>& managers)
{
    // Replaces the entries only: unlike addMarkerManager() it attaches no listeners and announces
    // nothing. m_order takes the iteration order of the QHash, which Qt leaves unspecified.
    m_markerManagers.clear();
    m_order.clear();
    for (auto it = managers.begin(); it != managers.end(); ++it) {
        m_markerManagers.insert(it.key(), it.value());
        m_order.append(it.key());
    }
}

IMarkerManager* MultiMarkerManager::markerManager(const QString& id) const
{
    return m_markerManagers.value(id).data();
}

void MultiMarkerManager::addMarkerManager(const QString& id, IMarkerManager* manager)
{
    const QString method = QStringLiteral("addMarkerManager");
    DebugLogger::info(ADDING_LOG + id, this, method);
    if (id.isEmpty())
        return;
    // Only a living set blocks the id. If the earlier one was deleted, the new one takes over its
    // entry and keeps its place in m_order.
    if (markerManager(id)) {
        DebugLogger::warn(ALREADY_ADDED, this, method);
        return;
    }
    // A null manager fails this cast too, so it is logged and refused before it is used.
    auto* managed = dynamic_cast<IMulipleMarkerManaged*>(manager);
    if (!managed) {
        DebugLogger::error(NOT_MANAGED + QStringLiteral("IMulipleMarkerManaged"), this, method);
        return;
    }
    // The back link, the entry and the listeners are all in place before the event goes out, so
    // that its listeners find the set ready to use.
    managed->setMultiMarkerManager(this);
    if (!m_order.contains(id))
        m_order.append(id);
    m_markerManagers.insert(id, manager);
    manager->addEventListener(MarkerManagerEvent::ON_MARKER_REMOVED, this, &MultiMarkerManager::onMarkerRemoved);
    manager->addEventListener(MarkerManagerCountEvent::ON_COUNT, this, &MultiMarkerManager::onCount);
    manager->addEventListener(MarkerManagerEvent::ON_MARKERS_TOO_MANY, this, &MultiMarkerManager::onMarkersTooMany);
    MultiMarkerManagerEvent added(MultiMarkerManagerEvent::ON_MARKER_MANAGER_ADDED, manager);
    dispatchEvent(added);
}

IMarkerPtr MultiMarkerManager::getMarkerInstance(IMarkerManager* manager)
{
    if (!m_markerFactory) {
        DebugLogger::error(NO_MARKER_FACTORY, this, QStringLiteral("getMarkerInstance"));
        return nullptr;
    }
    return m_markerFactory->getMarker(manager);
}

IMarkerManager* MultiMarkerManager::getOrCreateMarkerManager(const QString& id, const QString& method)
{
    if (IMarkerManager* manager = markerManager(id))
        return manager;
    IMarkerManager* created = m_markerManagerFactory ? m_markerManagerFactory->getMarkerManager(id) : nullptr;
    if (!created) {
        DebugLogger::error(CREATION_ERROR, this, method);
        return nullptr;
    }
    // Sets made here live as long as the registry.
    if (!created->parent())
        created->setParent(this);
    addMarkerManager(id, created);
    // Looked up again instead of returning the created set, because addMarkerManager() may have
    // refused it, for an empty id for example; the caller then gets null.
    return markerManager(id);
}

IMarkerPtr MultiMarkerManager::addMarker(const QString& managerId, const MarkerModel& model, const QString& markerId)
{
    IMarkerManager* manager = getOrCreateMarkerManager(managerId, QStringLiteral("addMarker"));
    if (!manager)
        return nullptr;
    return manager->addMarker(model, markerId, true, false);
}

IMarkerPtr MultiMarkerManager::getMarker(const QString& managerId, const QString& markerId) const
{
    IMarkerManager* manager = markerManager(managerId);
    return manager ? manager->getMarkerById(markerId) : nullptr;
}

void MultiMarkerManager::refresh(const QString& managerId)
{
    if (IMarkerManager* manager = markerManager(managerId))
        manager->refreshMarkersPosition();
    if (m_infoBubbleManager)
        m_infoBubbleManager->bringBubbleOnTop();
}

void MultiMarkerManager::refreshAll(Event*)
{
    // Walks a copy of the list, since a refresh can run listeners that register sets and change
    // m_order. A set that vanishes on the way reads null and is skipped.
    for (const QString& id : QStringList(m_order)) {
        if (IMarkerManager* manager = markerManager(id))
            manager->refreshMarkersPosition();
    }
}

void MultiMarkerManager::emptyMarkerManager(const QString& managerId)
{
    // The geolocation set is left alone, also when reset() empties all the others.
    if (managerId == GEOLOCATION_MARKER_MANAGER_ID)
        return;
    DebugLogger::info(EMPTYING_LOG + managerId, this, QStringLiteral("emptyMarkerManager"));
    if (IMarkerManager* manager = markerManager(managerId))
        manager->removeAllMarkers();
    // The bubble is closed even when no set has this id.
    if (m_infoBubbleManager)
        m_infoBubbleManager->onCloseBubble();
}

void MultiMarkerManager::reset()
{
    for (const QString& id : QStringList(m_order))
        emptyMarkerManager(id);
}

void MultiMarkerManager::setVisibility(const QString& managerId, bool visible)
{
    const QString method = QStringLiteral("setVisibility");
    DebugLogger::info(VISIBILITY_LOG + managerId, this, method);
    // A set that does not exist yet is created here, also when it is to be hidden, so that it
    // starts in the requested state.
    if (IMarkerManager* manager = getOrCreateMarkerManager(managerId, method)) {
        manager->setVisibility(visible);
        if (m_infoBubbleManager)
            m_infoBubbleManager->refreshInfoBubblePosition();
    }
    // With -1 there is no limit, and the list of shown ids is not kept up.
    if (NB_SIMULT_SEARCH == -1)
        return;
    if (visible) {
        // Showing a set that is already listed keeps its age; it does not become the newest.
        if (!m_shownIds.contains(managerId))
            m_shownIds.append(managerId);
    } else {
        m_shownIds.removeAll(managerId);
    }
    // With a limit of 2, showing A, B and then C makes three, so A is switched off. A call adds at
    // most one id, so removing one is enough. takeFirst() drops A before the toggle, and the
    // nested call that hides A finds the list already within the limit.
    if (m_shownIds.size() > NB_SIMULT_SEARCH) {
        const QString oldest = m_shownIds.takeFirst();
        // Switching the search off hides its set through this same operation.
        if (m_proxSearchManager)
            m_proxSearchManager->tryToggleProxSearch(oldest, false);
    }
}

void MultiMarkerManager::temporaryHideMarkerManagers()
{
    // Saved before the loop, because each setVisibility(id, false) takes its id out of m_shownIds.
    // Hiding and showing must alternate: a second hide replaces the saved list with what is still
    // shown.
    m_temporarilyHiddenIds = m_shownIds;
    for (const QString& id : QStringList(m_temporarilyHiddenIds))
        setVisibility(id, false);
}

void MultiMarkerManager::temporaryShowMarkerManagers()
{
    // Shown again in the saved order, so that the oldest set is again the first to go when the
    // limit is passed.
    for (const QString& id : QStringList(m_temporarilyHiddenIds))
        setVisibility(id, true);
    m_temporarilyHiddenIds.clear();
    if (m_proxSearchManager)
        m_proxSearchManager->forceRefresh();
}

MultiMarkerManager::Hit MultiMarkerManager::nearestMarker(const QPointF& point) const
{
    // The perimeter is squared because getMarkerAroundPoint() works in squared pixels.
    constexpr double radius = double(TOUCH_PERIMETER) * TOUCH_PERIMETER;
    Hit best;
    for (const QString& id : m_order) {
        // Only pins painted into a bitmap answer taps.
        auto* painted = qobject_cast<MobileMarkerManager*>(markerManager(id));
        if (!painted)
            continue;
        const auto [marker, distance] = painted->getMarkerAroundPoint(point.x(), point.y(), radius);
        // Strictly nearer wins: of two pins at 25 and 16 the second is taken, while at equal
        // distances the set registered first keeps the tap.
        if (marker && distance < radius && distance < best.squaredDistance)
            best = Hit{marker, painted, distance};
    }
    return best;
}

void MultiMarkerManager::onClickedNoPan(MapEvent& event)
{
    if (!event.clickCoord)
        return;
    const QPointF point = *event.clickCoord;
    // The bubble is tested first, so a tap on it does not reach a pin underneath. preventDefault()
    // marks the click as used, both here and for a pin.
    if (m_infoBubbleManager && m_infoBubbleManager->hitTest(point, event.tolerance)) {
        event.preventDefault();
        return;
    }
    const Hit hit = nearestMarker(point);
    if (hit.marker) {
        // The painted pins get no mouse events of their own, so the click is built here and handed
        // straight to the set that owns the pin.
        MarkerEvent click(MarkerEvent::MARKER_CLICK, hit.marker);
        if (auto* manager = qobject_cast<MarkerManager*>(hit.manager))
            manager->onMarkerClick(click);
        event.preventDefault();
        return;
    }
    // Neither bubble nor pin was hit: the tap fell on the bare map and is not marked as used.
    if (m_infoBubbleManager)
        m_infoBubbleManager->reset();
}

void MultiMarkerManager::moveContainersBy(const QPointF& delta)
{
    // Each delta is added to the current position, so it must be the step since the last event,
    // not the whole way: (5, 0) and then (3, -2) leave the container at (8, -2).
    if (m_markersContainer)
        m_markersContainer->setPos(m_markersContainer->pos() + delta);
    if (m_infoBubbleContainer)
        m_infoBubbleContainer->setPos(m_infoBubbleContainer->pos() + delta);
}

void MultiMarkerManager::putContainersBack()
{
    // Pins are placed relative to a container at the origin, so the shift gathered during the pan
    // has to be cleared or it would be added to their new positions.
    if (m_markersContainer)
        m_markersContainer->setPos(0, 0);
    if (m_infoBubbleContainer)
        m_infoBubbleContainer->setPos(0, 0);
}

void MultiMarkerManager::onPanned(MapEvent& event)
{
    // The pins and the bubble follow the finger; they are placed again after the extent change.
    if (m_markersContainer && event.panDelta)
        moveContainersBy(*event.panDelta);
}

void MultiMarkerManager::onStopPanning(MapEvent&)
{
    putContainersBack();
}

void MultiMarkerManager::onMarkerRemoved(MarkerManagerEvent& event)
{
    if (m_infoBubbleManager)
        m_infoBubbleManager->onMarkerRemoved(event);
}

void MultiMarkerManager::onMarkersTooMany(MarkerManagerEvent& event)
{
    // A copy is sent on, so that the event still passing through the set's own listeners is left
    // as it is.
    std::unique_ptr<Event> copy = event.clone();
    dispatchEvent(*copy);
}

void MultiMarkerManager::onCount(MarkerManagerCountEvent& event)
{
    const QString method = QStringLiteral("onCount");
    if (!m_proxSearchManager) {
        DebugLogger::warn(NO_PROX_SEARCH_MANAGER, this, method);
        return;
    }
    QString id;
    // The event carries the set, not its id, so the id is found by comparing pointers.
    for (const QString& candidate : m_order) {
        if (markerManager(candidate) == event.markerManager()) {
            id = candidate;
            break;
        }
    }
    if (id.isEmpty()) {
        DebugLogger::warn(NO_MARKER_MANAGER, this, method);
        return;
    }
    const std::shared_ptr<MenuItem> entry = m_proxSearchManager->getMenuItemInPSLFromSearchName(id);
    // The cast also gives null for a missing entry or one that is not a proximity search; there is
    // nothing to update then.
    auto* search = qobject_cast<ProxSearch*>(entry.get());
    if (!search)
        return;
    // An arriving count means the search is active, so its entry is switched on as well. The
    // parents are updated last, once the entry holds its new state.
    search->setToggled(true);
    search->setNumInExtent(event.count());
    m_proxSearchManager->applyParentRecursion(id);
}
