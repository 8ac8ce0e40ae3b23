/*
 * Asks the map manager afresh on every call and keeps no copy of the extent or widget; once the
 * manager is destroyed, the guarded pointer reads as null.
 */
#include "map/build/MapPersistorAdaptor.h"

#include "map/build/MapManagerBase.h"
#include "storage/stores/ModifGeomPersistorManager.h"

MapPersistorAdaptor::MapPersistorAdaptor(MapManagerBase* mapManager)
    : m_mapManager(mapManager)
{
}

MapPersistorAdaptor::~MapPersistorAdaptor() = default;

MapExtent MapPersistorAdaptor::currentExtent() const
{
    const std::optional<MapExtent> extent = m_mapManager ? m_mapManager->currentExtent() : std::nullopt;
    // Covers both a destroyed manager and a map without an extent yet.
    return extent ? *extent : ModifGeomPersistorManager::currentExtentOf(nullptr);
}

MapContainer* MapPersistorAdaptor::mapContainer() const
{
    return m_mapManager ? m_mapManager->mapContainer() : nullptr;
}
