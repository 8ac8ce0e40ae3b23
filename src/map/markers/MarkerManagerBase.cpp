/*
 * Keeps a set of markers and turns their map positions into places in an overlay container. Adding
 * and removing change the held list; refreshPositions() then filters that list by position and
 * bounds, passes the rest through clusterCandidates() when clustering is on, and places the
 * result. Displayed markers form a second list, which also holds the markers made for clusters.
 * Each list has an id index that must change in the same step as the list. Refreshes start from
 * additions, visibility changes, map manager events and the RequestManager's release event.
 */
#include "map/markers/MarkerManagerBase.h"

#include "map/markers/IMarkerClusterizable.h"
#include "mapcore/view/MapContainer.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerClusterer.h"
#include "map/markers/MarkerManagerEvent.h"
#include "map/view/OverlayCanvas.h"
#include "mapcore/view/DisplayNode.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMultiHash>

#include <algorithm>
#include <cmath>

namespace {
// IMarker does not say that a marker is drawable, so this casts across to the graphics side. The
// result is null for a null marker and for a class that is not a QGraphicsItem.
QGraphicsItem* displayItem(const IMarkerPtr& marker)
{
    return dynamic_cast<QGraphicsItem*>(marker.get());
}

// The type alone is not enough: getMarkerInstance() supplies plain markers and clusters alike, so
// the flag tells whether this one stands for a group.
IMarkerClusterizable* asCluster(const IMarkerPtr& marker)
{
    auto* cluster = dynamic_cast<IMarkerClusterizable*>(marker.get());
    return cluster && cluster->clustered() ? cluster : nullptr;
}

// A list of markers is looked up by id through a hash kept in step with it.
// Like a walk of the list, a lookup gives the first marker in list order that
// carries the id; the index holds that one.
void indexAppended(MarkerIdIndex& index, const IMarkerPtr& marker)
{
    const QString id = marker->uniqueId();
    // On an append the current holder of the id stands earlier in the list, so its entry stays.
    if (!index.contains(id))
        index.insert(id, marker);
}

// After `marker` has left `list`, which held `countBefore` markers.
void indexRemoved(MarkerIdIndex& index, const IMarkerList& list, qsizetype countBefore, const IMarkerPtr& marker,
                  const QString& id)
{
    auto it = index.constFind(id);
    if (it == index.cend() || it.value() != marker) {
        // Held under an id it no longer carries, or not held at all.
        it = std::find_if(index.cbegin(), index.cend(), [&marker](const IMarkerPtr& held) { return held == marker; });
        // A marker hidden behind an earlier one with the same id has no entry, so there is nothing
        // to undo.
        if (it == index.cend())
            return;
    }
    // Copied because erasing the entry invalidates the iterator and its key.
    const QString key = it.key();
    // As many entries as markers means that each marker had its own, so no other can take over
    // this key and the walk is spared. With ids a, a, b the index has 2 entries for 3 markers:
    // removing the first a walks the list and files the second a. The size must be read before the
    // erase.
    const bool idsWereUnique = index.size() == countBefore;
    index.erase(it);
    if (idsWereUnique)
        return;
    for (const IMarkerPtr& other : list) {
        if (other->uniqueId() == key) {
            index.insert(key, other);
            return;
        }
    }
}

IMarkerPtr indexFind(const MarkerIdIndex& index, const IMarkerList& list, const QString& id)
{
    const auto it = index.constFind(id);
    // A miss ends the search without a walk, which is why a change of id has to be followed by
    // indexRekeyed().
    if (it == index.cend())
        return nullptr;
    if (it.value()->uniqueId() == id)
        return it.value();
    // The marker's id changed under the index: walk the list.
    for (const IMarkerPtr& marker : list)
        if (marker->uniqueId() == id)
            return marker;
    return nullptr;
}

// A marker whose id changed from `oldId` moves to its new key.
void indexRekeyed(MarkerIdIndex& index, const IMarkerList& list, const IMarkerPtr& marker, const QString& oldId)
{
    // A marker may be held without being displayed; without this test it would enter the index of
    // a list it is not in.
    if (!list.contains(marker))
        return;
    // The marker stays in the list, so the present size is the count before. It already carries
    // its new id, so the walk for a successor to the old key passes over it.
    indexRemoved(index, list, list.size(), marker, oldId);
    indexAppended(index, marker);
}
} // namespace

MarkerManagerBase::MarkerManagerBase(QObject* parent)
    : IMarkerManager(parent)
{
    m_releaseListener = RequestManager::getInstance()->addEventListener(RequestManager::RELEASE_APPLICATION, this,
                                                                        &MarkerManagerBase::onRefreshEvent);
}

MarkerManagerBase::~MarkerManagerBase()
{
    // Takes the items out of the container before the list lets go of them. In a destructor the
    // virtual call reaches this class's version, even if a subclass overrides it.
    for (const IMarkerPtr& marker : std::as_const(m_displayedMarkers))
        removeFromContainer(marker);
}

void MarkerManagerBase::withdrawReleaseRefresh()
{
    if (!m_releaseListener.isValid())
        return;
    RequestManager::getInstance()->removeEventListener(RequestManager::RELEASE_APPLICATION, m_releaseListener);
    m_releaseListener = {};
}

void MarkerManagerBase::setId(const QString& id)
{
    m_id = id;
}

IMarkerPtr MarkerManagerBase::getMarkerById(const QString& id) const
{
    return indexFind(m_markersById, m_markers, id);
}

// The given id serves to find an existing marker and to remember a failed model; a new marker is
// indexed under its own uniqueId(). Null does not always mean failure: an existing marker is
// updated and still gives null unless returnExisting is set. That path asks for no refresh.
IMarkerPtr MarkerManagerBase::addMarker(const MarkerModel& model, const QString& id, bool noRefresh,
                                        bool returnExisting)
{
    if (id.isEmpty())
        return nullptr;
    if (IMarkerPtr existing = getMarkerById(id)) {
        existing->setModel(model);
        // A new model can change the id, and both indexes must follow or lookups by the new id
        // would miss.
        if (const QString newId = existing->uniqueId(); newId != id) {
            indexRekeyed(m_markersById, m_markers, existing, id);
            indexRekeyed(m_displayedById, m_displayedMarkers, existing, id);
        }
        return returnExisting ? existing : nullptr;
    }
    IMarkerPtr marker = getMarkerInstance();
    if (!marker) {
        // Keyed by id, so a later failure with the same id replaces the remembered model.
        if (m_keepMarkersInError)
            m_markersInError.insert(id, model);
        DebugLogger::error(NO_MARKER_INSTANCE, this, QStringLiteral("addMarker"));
        return nullptr;
    }
    marker->setIncludeInLayout(false);
    // Must come before the indexing below, which reads the id that the model can affect.
    marker->setModel(model);
    marker->setManager(this);
    m_markers.append(marker);
    indexAppended(m_markersById, marker);
    if (!noRefresh)
        refreshMarkersPosition();
    return marker;
}

void MarkerManagerBase::processInErrorMarkers()
{
    // Turned off before the additions, so a model that fails again is logged but not remembered.
    // Nothing in this class turns it back on.
    m_keepMarkersInError = false;
    // Additions may refresh and call back: walk a copy.
    const auto remembered = m_markersInError;
    for (auto it = remembered.cbegin(); it != remembered.cend(); ++it)
        addMarker(it.value(), it.key());
}

void MarkerManagerBase::removeMarker(const QString& id)
{
    // This local pointer keeps the marker at hand for the event after both lists have dropped it.
    IMarkerPtr marker = getMarkerById(id);
    if (!marker)
        return;
    removeDisplayedMarker(marker);
    const qsizetype countBefore = m_markers.size();
    if (m_markers.removeOne(marker))
        indexRemoved(m_markersById, m_markers, countBefore, marker, marker->uniqueId());
    MarkerManagerEvent removed(MarkerManagerEvent::ON_MARKER_REMOVED, this, IMarkerList{marker});
    dispatchEvent(removed);
}

void MarkerManagerBase::removeAllMarkers()
{
    // Each removal dispatches an event whose listeners may change the list, so the first marker is
    // read afresh instead of iterating.
    while (!m_markers.isEmpty())
        removeMarker(m_markers.first()->uniqueId());
}

void MarkerManagerBase::setVisibility(bool visible)
{
    m_markersShown = visible;
    // The flag has to be set first because the refresh reads it. The event follows, so listeners
    // find the markers already updated; it goes out even when the refresh was skipped.
    refreshMarkersPosition();
    MarkerManagerEvent shown(visible ? MarkerManagerEvent::ON_MARKERS_SHOW : MarkerManagerEvent::ON_MARKERS_HIDE,
                             this);
    dispatchEvent(shown);
}

void MarkerManagerBase::switchPinsVisibility(Event*)
{
    setVisibility(!m_markersShown);
}

// Leaves m_markersShown alone, so the next refresh can show the markers again.
void MarkerManagerBase::hideAll(Event*)
{
    for (const IMarkerPtr& marker : std::as_const(m_displayedMarkers))
        marker->setVisible(false);
}

// Drops the result; an override that calls refreshPositions() itself can tell a skipped refresh
// from a done one.
void MarkerManagerBase::refreshMarkersPosition(Event*)
{
    refreshPositions();
}

bool MarkerManagerBase::canRefresh() const
{
    // The pointers turn null when their object is destroyed, so these tests cover both "not set
    // yet" and "gone since".
    return m_mapContainer && m_mapContainer->hasExtent() && m_mapContainer->mapWidth() > 0
        && m_mapContainer->mapHeight() > 0 && m_markersContainer && m_markersContainer->width() > 0
        && m_markersContainer->height() > 0;
}

std::optional<QPointF> MarkerManagerBase::toAnchor(double x, double y) const
{
    if (!m_mapContainer || !m_mapContainer->hasExtent())
        return std::nullopt;
    return m_mapContainer->convertSysToView(QPointF(x, y));
}

bool MarkerManagerBase::refreshPositions()
{
    // Hiding needs no extent, so it is handled before canRefresh(). The displayed list is walked
    // too because markers made for clusters are not in m_markers. No event is sent from here.
    if (!m_markersShown) {
        for (const IMarkerPtr& marker : std::as_const(m_displayedMarkers))
            marker->setVisible(false);
        for (const IMarkerPtr& marker : std::as_const(m_markers))
            marker->setVisible(false);
        return true;
    }
    // Before the first extent (or with a map of no size) there is nowhere to
    // place a marker: leave everything as it is.
    if (!canRefresh())
        return false;

    // Clusters of the last refresh are hidden but stay in the list, where clusterCandidates() can
    // find them again; placeMarker() shows those still needed.
    for (const IMarkerPtr& marker : std::as_const(m_displayedMarkers))
        if (asCluster(marker))
            marker->setVisible(false);

    const double width = m_markersContainer->width();
    const double height = m_markersContainer->height();
    IMarkerList candidates;
    for (const IMarkerPtr& marker : std::as_const(m_markers)) {
        if (!marker->hasPosition()) {
            marker->setVisible(false);
            continue;
        }
        const std::optional<QPointF> anchor = toAnchor(marker->centerX(), marker->centerY());
        if (!anchor) {
            marker->setVisible(false);
            continue;
        }
        marker->setStartX(anchor->x());
        marker->setStartY(anchor->y());
        // In an 800 by 600 container with this class's paddings, x must lie strictly between 0 and
        // 790 and y between 30 and 590, so an anchor at (790, 300) is out. A negative padding
        // widens the area: a bottom of -10 lets y go up to just under 610.
        if (paddingLeft() < anchor->x() && anchor->x() < width - paddingRight() && paddingTop() < anchor->y()
            && anchor->y() < height - paddingBottom())
            candidates.append(marker);
        else
            marker->setVisible(false);
    }
    // Done before clustering, which hides again the markers it folds into a cluster; the other way
    // round they would reappear beside it.
    for (const IMarkerPtr& marker : std::as_const(candidates))
        marker->setVisible(true);

    const IMarkerList toPlace = m_clustered ? clusterCandidates(candidates) : candidates;
    if (toPlace.isEmpty()) {
        // Sent with an empty list, so listeners learn that nothing is left in view.
        MarkerManagerEvent visible(MarkerManagerEvent::ON_MARKERS_VISIBLE, this, IMarkerList{});
        dispatchEvent(visible);
        return true;
    }
    // The maximum starts at infinity, so this test and the cut below have no effect until it is
    // lowered. With 100 and 120 markers, the first 100 in list order are placed and the last 20
    // hidden.
    if (m_markersShown && toPlace.size() > NB_RESULTS_MAX) {
        MarkerManagerEvent tooMany(MarkerManagerEvent::ON_MARKERS_TOO_MANY, this, toPlace);
        dispatchEvent(tooMany);
    }
    qsizetype index = 0;
    for (const IMarkerPtr& marker : toPlace) {
        if (index++ < NB_RESULTS_MAX) {
            // Does nothing for an id already displayed, so it can run at every refresh.
            addDisplayedMarker(marker);
            placeMarker(marker);
        } else {
            marker->setVisible(false);
        }
    }
    MarkerManagerEvent visible(MarkerManagerEvent::ON_MARKERS_VISIBLE, this, toPlace);
    dispatchEvent(visible);
    return true;
}

// A group of one passes through as the marker itself. A larger one gets a cluster marker, sought
// first by same members, then by cluster id, and only then newly made; whichever it is, it is
// filled afresh below.
IMarkerList MarkerManagerBase::clusterCandidates(const IMarkerList& candidates)
{
    // Null when clustering is off, so this method may only be called while m_clustered is set.
    MarkerClusterer* grouping = clusterer();
    grouping->setMarkers(candidates);
    const QList<IMarkerList> groups = grouping->clusters();
    // The displayed clusters by their first member: a group of the same
    // members in the same order is that cluster again, so its id need not be
    // built anew (the usual case when the map zooms back or pans).
    QMultiHash<const IMarker*, IMarkerPtr> clustersByFirstMember;
    for (const IMarkerPtr& shown : std::as_const(m_displayedMarkers))
        if (IMarkerClusterizable* cluster = asCluster(shown))
            clustersByFirstMember.insert(cluster->clusteredMarkers().value(0).get(), shown);
    const auto sameMembers = [&clustersByFirstMember](const IMarkerList& group) -> IMarkerPtr {
        // Equal keys are adjacent in a QMultiHash, so the loop stops at the first other key.
        // Several clusters can share a first member, such as {a, b} and {a, b, c} left from
        // different zooms, hence the full comparison.
        for (auto it = clustersByFirstMember.constFind(group.first().get());
             it != clustersByFirstMember.constEnd() && it.key() == group.first().get(); ++it)
            if (asCluster(*it)->clusteredMarkers() == group)
                return *it;
        return nullptr;
    };
    IMarkerList toPlace;
    for (const IMarkerList& group : groups) {
        if (group.size() == 1) {
            toPlace.append(group.first());
            continue;
        }
        IMarkerPtr marker = sameMembers(group);
        if (!marker) {
            const QString clusterId = getClusterUniqueId(group);
            // A null id skips the search, so the group gets a new marker.
            marker = clusterId.isNull() ? nullptr : isDisplayedMarkerAlreadyPresent(clusterId);
        }
        if (!marker)
            marker = getMarkerInstance();
        // A null instance gives a null cast, so a failed creation also ends in the branch below.
        auto* cluster = dynamic_cast<IMarkerClusterizable*>(marker.get());
        if (!cluster) {
            DebugLogger::error(NO_CLUSTER, this, QStringLiteral("refreshMarkersPosition"));
            continue;
        }
        cluster->setIncludeInLayout(false);
        cluster->setManager(this);
        cluster->setClustered(true);
        cluster->setNumClusters(static_cast<int>(group.size()));
        QList<MarkerModel> data;
        QStringList ids;
        double sumStartX = 0;
        double sumStartY = 0;
        double sumX = 0;
        double sumY = 0;
        for (const IMarkerPtr& member : group) {
            member->setVisible(false);
            data.append(member->model());
            ids.append(member->uniqueId());
            sumStartX += member->startX();
            sumStartY += member->startY();
            sumX += member->centerX();
            sumY += member->centerY();
        }
        // Screen anchors and map centres are averaged separately: members at (100, 40) and (140,
        // 60) on screen put the cluster at (120, 50).
        const double n = static_cast<double>(group.size());
        cluster->setClusteredData(data);
        cluster->setClusteredIds(ids);
        // The next refresh compares this list with its groups to recognise the cluster.
        cluster->setClusteredMarkers(group);
        cluster->setStartX(sumStartX / n);
        cluster->setStartY(sumStartY / n);
        cluster->setClusterCenterX(sumX / n);
        cluster->setClusterCenterY(sumY / n);
        toPlace.append(marker);
    }
    return toPlace;
}

// Asks for no refresh, so clusters on screen stay as they are until the next one.
void MarkerManagerBase::setClustered(bool clustered)
{
    m_clustered = clustered;
    if (clustered)
        m_clusterer = std::make_unique<MarkerClusterer>();
    else
        m_clusterer.reset();
}

MarkerClusterer* MarkerManagerBase::clusterer()
{
    if (!m_clustered)
        return nullptr;
    if (!m_clusterer)
        m_clusterer = std::make_unique<MarkerClusterer>();
    return m_clusterer.get();
}

// Hidden entries must be skipped since old clusters remain in the list. Three visible plain
// markers and a visible cluster of five give 8.
int MarkerManagerBase::numVisibleMarkers() const
{
    int count = 0;
    for (const IMarkerPtr& marker : m_displayedMarkers) {
        if (!marker->isVisible())
            continue;
        const IMarkerClusterizable* cluster = asCluster(marker);
        count += cluster ? cluster->numClusters() : 1;
    }
    return count;
}

void MarkerManagerBase::addDisplayedMarker(const IMarkerPtr& marker)
{
    if (!marker || isDisplayedMarkerAlreadyPresent(marker->uniqueId()))
        return;
    m_displayedMarkers.append(marker);
    indexAppended(m_displayedById, marker);
    addToContainer(marker);
}

void MarkerManagerBase::removeDisplayedMarker(const IMarkerPtr& marker)
{
    const qsizetype countBefore = m_displayedMarkers.size();
    if (m_displayedMarkers.removeOne(marker)) {
        indexRemoved(m_displayedById, m_displayedMarkers, countBefore, marker, marker->uniqueId());
        removeFromContainer(marker);
    }
}

bool MarkerManagerBase::isMarkerAlreadyPresent(const QString& id) const
{
    return getMarkerById(id) != nullptr;
}

IMarkerPtr MarkerManagerBase::isDisplayedMarkerAlreadyPresent(const QString& id) const
{
    return indexFind(m_displayedById, m_displayedMarkers, id);
}

OverlayCanvas* MarkerManagerBase::markersContainer() const
{
    return m_markersContainer.data();
}

MapManagerBase* MarkerManagerBase::mapManager() const
{
    return m_mapManager.data();
}

MapContainer* MarkerManagerBase::mapContainer() const
{
    return m_mapContainer.data();
}

void MarkerManagerBase::setMarkersContainer(OverlayCanvas* container)
{
    m_markersContainer = container;
}

void MarkerManagerBase::setMapManager(MapManagerBase* mapManager)
{
    // Null is ignored, so this cannot detach a manager; the current one is ignored too, which
    // avoids listening to it twice.
    if (!mapManager || mapManager == m_mapManager)
        return;
    // Otherwise the former manager's events would go on triggering refreshes here.
    if (m_mapManager)
        m_mapManager->removeEventListenersOf(this);
    m_mapManager = mapManager;
    if (mapManager->mapContainer())
        setMapContainer(mapManager->mapContainer());
    else
        mapManager->addEventListener(MapManagerBase::MAP_CONTAINER_SET, this, &MarkerManagerBase::onMapContainerSet);
    mapManager->addEventListener(MapEvent::SCALE_CHANGED, this, &MarkerManagerBase::onRefreshEvent);
    mapManager->addEventListener(IMapManager::ON_EXTENT_CHANGED, this, &MarkerManagerBase::onRefreshEvent);
}

void MarkerManagerBase::onRefreshEvent(Event& event)
{
    refreshMarkersPosition(&event);
}

void MarkerManagerBase::onMapContainerSet(Event&)
{
    if (m_mapManager)
        setMapContainer(m_mapManager->mapContainer());
}

void MarkerManagerBase::setMapContainer(MapContainer* container)
{
    // Null is ignored and the previous container stays in use.
    if (container && container != m_mapContainer)
        m_mapContainer = container;
}

void MarkerManagerBase::bringMarkerOnTop(const IMarkerPtr& marker)
{
    if (QGraphicsItem* item = displayItem(marker))
        DisplayNode::bringToFront(item);
}

IMarkerPtr MarkerManagerBase::getMarkerInstance()
{
    return nullptr;
}

QString MarkerManagerBase::getClusterUniqueId(const IMarkerList&)
{
    return QString();
}

void MarkerManagerBase::placeMarker(const IMarkerPtr& marker)
{
    marker->setVisible(true);
    // The offset is the anchor's place within the marker: an anchor at 120 with an offset of 16
    // puts x at 104.
    const double targetX = marker->startX() - marker->offsetX();
    const double targetY = marker->startY() - marker->offsetY();
    // Both axes must be under the threshold: from 104, a target of 104.6 leaves the marker and 105
    // moves it. The comparison is with the actual position, so small shifts add up instead of
    // being lost.
    if (std::abs(marker->x() - targetX) < MIN_DIFF_THRESHOLD && std::abs(marker->y() - targetY) < MIN_DIFF_THRESHOLD)
        return;
    marker->setX(targetX);
    marker->setY(targetY);
    // Unclustered, a marker that moves is raised, so those placed later in the pass come above
    // earlier ones.
    if (!m_clustered)
        bringMarkerOnTop(marker);
}

void MarkerManagerBase::addToContainer(const IMarkerPtr& marker)
{
    QGraphicsItem* item = displayItem(marker);
    if (!item) {
        DebugLogger::warn(NOT_A_DISPLAY_OBJECT, this, QStringLiteral("addToContainer"));
        return;
    }
    if (!m_markersContainer)
        return;
    // Done before the parent is set: Qt deletes child items with their parent, while this item
    // belongs to the marker pointers.
    OverlayCanvas::setNotOwned(item);
    item->setParentItem(m_markersContainer);
    if (m_clustered)
        DisplayNode::sendToBack(item);
}

void MarkerManagerBase::removeFromContainer(const IMarkerPtr& marker)
{
    QGraphicsItem* item = displayItem(marker);
    // An item that has since been given another parent is left where it is.
    if (!item || !m_markersContainer || item->parentItem() != m_markersContainer)
        return;
    item->setParentItem(nullptr);
    // Clearing the parent leaves the item in the scene at top level, so it has to be removed from
    // there as well.
    if (item->scene())
        item->scene()->removeItem(item);
}
