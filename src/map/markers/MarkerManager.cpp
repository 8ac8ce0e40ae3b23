/*
 * Adds clustering by default, count events and click handling to the base manager. A click either
 * zooms to a cluster or opens a bubble: onMarkerClick asks clusterZoomExtent, whose empty answer
 * leads to openBubble, while an extent goes in an event straight to onZoomCluster, which gives it
 * the map's proportions and passes it to the map manager. The map, the bubble manager and the
 * registry may be absent and are tested before use.
 */
#include "map/markers/MarkerManager.h"

#include "layers/providers/CustomTiledProviders.h"
#include "map/markers/ClusterMarkerEvent.h"
#include "map/markers/IMarkerClusterizable.h"
#include "map/markers/IMultiMarkerManager.h"
#include "map/bubbles/InfoBubbleManagerBase.h"
#include "mapcore/view/MapContainer.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerEvent.h"
#include "map/markers/MarkerManagerCountEvent.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/log/DebugLogger.h"

MarkerManager::MarkerManager(QObject* parent)
    : MarkerManagerBase(parent)
{
    setClustered(true);
    withdrawReleaseRefresh();
}

MarkerManager::~MarkerManager() = default;

void MarkerManager::refreshMarkersPosition(Event*)
{
    // The positions are refreshed first in either case; hidden markers merely suppress the count.
    if (refreshPositions() && markersShown())
        dispatchCount();
}

void MarkerManager::dispatchCount()
{
    // The event lives on the stack, so a listener that wants to keep it must clone it.
    MarkerManagerCountEvent count(MarkerManagerCountEvent::ON_COUNT, this, numVisibleMarkers());
    dispatchEvent(count);
}

IMarkerPtr MarkerManager::getMarkerInstance()
{
    return m_multiMarkerManager ? m_multiMarkerManager->getMarkerInstance(this) : nullptr;
}

// Uses the same function as MarkerClusterFields::uniqueId, so a group's id can be computed before
// any marker stands for it.
QString MarkerManager::getClusterUniqueId(const IMarkerList& group)
{
    QList<MarkerModel> models;
    models.reserve(group.size());
    for (const IMarkerPtr& member : group)
        models.append(member->model());
    return MarkerModel::clusterUniqueId(models);
}

// An empty result means that there is nothing to zoom to; a null or unclustered marker ends here
// too, as the cast or the flag fails.
std::optional<MapExtent> MarkerManager::clusterZoomExtent(const IMarkerPtr& marker) const
{
    auto* cluster = dynamic_cast<IMarkerClusterizable*>(marker.get());
    if (!cluster || !cluster->clustered())
        return std::nullopt;
    const QList<MarkerModel> members = cluster->clusteredData();
    if (members.isEmpty())
        return std::nullopt;
    // The first member's kind is used for the whole group, and members with no position of that
    // kind are left out.
    const MarkerModel::Kind kind = members.first().kind();
    QList<QPointF> points;
    for (const MarkerModel& member : members)
        if (auto p = member.position(kind))
            points.append(*p);
    if (points.isEmpty())
        return std::nullopt;
    MapExtent extent = MapExtent::fromPoints(points);
    // Members all on one point cannot be separated by zooming; an extent flat along one axis only
    // still passes.
    if (extent.width() == 0 && extent.height() == 0)
        return std::nullopt;
    MapContainer* map = mapContainer();
    if (map && map->forceExtent()) {
        if (extent.width() < MIN_CLUSTER_ZOOM_SIZE && extent.height() < MIN_CLUSTER_ZOOM_SIZE)
            return std::nullopt;
        const auto resolutions = map->getConstraintResolutions().zoomResolutions;
        if (resolutions && !resolutions->isEmpty()) {
            // Index of the last zoom level in use: with 20 resolutions it is 19, less the ignored
            // levels if that setting is on.
            qsizetype deepest = resolutions->size() - 1;
            if (CustomTiledProviders::ignoreBottomTMSLevels)
                deepest -= CustomTiledProviders::tmsLevelsToIgnore;
            if (map->getZoomLevel() == deepest)
                return std::nullopt;
        }
    }
    // Enlarged last, so that the size tests above see the members' true spread.
    extent.inflateByCoeff(CLUSTER_EXTENT_INFLATE);
    return extent;
}

void MarkerManager::onMarkerClick(MarkerEvent& event)
{
    const IMarkerPtr& marker = event.marker();
    if (!marker)
        return;
    if (ZOOM_AUTOMATIC_ON_CLUSTER) {
        if (auto extent = clusterZoomExtent(marker)) {
            ClusterMarkerEvent zoom(ClusterMarkerEvent::ON_ZOOM_CLUSTER, extent);
            onZoomCluster(zoom);
            return;
        }
    }
    openBubble(marker);
}

void MarkerManager::onZoomCluster(ClusterMarkerEvent& event)
{
    const std::optional<MapExtent>& extent = event.mapExtent();
    if (!extent) {
        DebugLogger::error(NO_CLUSTER_EXTENT, this, QStringLiteral("onZoomCluster"));
        return;
    }
    MapContainer* map = mapContainer();
    // The size test also guards the divisions below against zero.
    if (!map || !mapManager() || map->mapWidth() <= 0 || map->mapHeight() <= 0)
        return;
    // Map units per pixel along the extent's longer side: 200 by 100 units on a map of 1000 by 500
    // pixels gives 0.2, hence 200 by 100 again before CLUSTER_ZOOM_COEFF is applied.
    const double scale = extent->width() > extent->height() ? extent->width() / map->mapWidth()
                                                            : extent->height() / map->mapHeight();
    const double halfWidth = map->mapWidth() * scale * CLUSTER_ZOOM_COEFF / 2;
    const double halfHeight = map->mapHeight() * scale * CLUSTER_ZOOM_COEFF / 2;
    const double cx = (extent->east + extent->west) / 2;
    const double cy = (extent->north + extent->south) / 2;
    mapManager()->setExtent(MapExtent(cy + halfHeight, cy - halfHeight, cx + halfWidth, cx - halfWidth));
}

void MarkerManager::openBubble(const IMarkerPtr& marker)
{
    if (m_infoBubbleManager)
        m_infoBubbleManager->addInfoBubble(marker);
}
