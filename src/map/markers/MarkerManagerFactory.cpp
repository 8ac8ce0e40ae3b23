/*
 * Builds a marker set for an id, using the creator registered for that id or else the basic one,
 * and connects it to the container, map manager and bubble manager. The container and map manager
 * must be set first; both are held weakly, so destroying either makes getMarkerManager() refuse
 * again.
 */
#include "map/markers/MarkerManagerFactory.h"

#include "mapcore/view/MapContainer.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerManager.h"
#include "map/view/OverlayCanvas.h"
#include "protocol/log/DebugLogger.h"

MarkerManagerFactory::MarkerManagerFactory()
    : m_basicMarkerManager([] { return new MarkerManager(); })
{
}

OverlayCanvas* MarkerManagerFactory::markersContainer() const
{
    return m_markersContainer.data();
}

void MarkerManagerFactory::setMarkersContainer(OverlayCanvas* container)
{
    m_markersContainer = container;
}

MapManagerBase* MarkerManagerFactory::mapManager() const
{
    return m_mapManager.data();
}

void MarkerManagerFactory::setMapManager(MapManagerBase* mapManager)
{
    m_mapManager = mapManager;
}

void MarkerManagerFactory::setBasicMarkerManager(Creator creator)
{
    if (creator)
        m_basicMarkerManager = std::move(creator);
}

void MarkerManagerFactory::setMarkerManagerClass(const QString& id, Creator creator)
{
    if (creator)
        m_classes.insert(id, std::move(creator));
    else
        m_classes.remove(id);
}

MarkerManagerBase* MarkerManagerFactory::getMarkerManager(const QString& id)
{
    if (!m_mapManager || !m_markersContainer) {
        DebugLogger::error(NOT_READY, LogOrigin::ofClass<MarkerManagerFactory>(), QStringLiteral("getMarkerManager"));
        return nullptr;
    }
    // Both setters keep empty creators out, so the one found here can be called without a test.
    const Creator creator = m_classes.value(id, m_basicMarkerManager);
    MarkerManagerBase* manager = creator();
    if (!manager)
        return nullptr;
    manager->setMarkersContainer(m_markersContainer);
    manager->setMapManager(m_mapManager);
    // A creator may return a class that is not a MarkerManager and so lacks this setter, hence the
    // cast.
    if (auto* withBubbles = dynamic_cast<MarkerManager*>(manager))
        withBubbles->setInfoBubbleManager(m_infoBubbleManager);
    manager->setId(id);
    return manager;
}
