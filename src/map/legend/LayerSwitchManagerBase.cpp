/*
 * Keeps the base-map menu entries and turns a chosen entry into a map type switch. The map manager
 * supplies the container, at once or through its event, and its MAP_BUILT event then triggers the
 * building of the Google entries. A later ON_CHANGE event carries one entry back, and onChange()
 * passes its name to the container. Container and manager are held by QPointer, so both are
 * checked before use.
 */
#include "map/legend/LayerSwitchManagerBase.h"

#include "app/ports/IMapManager.h"
#include "app/menu/MapTypesSwitcherEvent.h"
#include "app/menu/OrvikFunctionType.h"
#include "map/build/MapManagerBase.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/log/DebugLogger.h"

LayerSwitchManagerBase::LayerSwitchManagerBase(QObject* parent)
    : ILayerSwitchManager(parent)
{
    addEventListener(MapTypesSwitcherEvent::ON_CHANGE, this, &LayerSwitchManagerBase::onChange);
}

void LayerSwitchManagerBase::setMapContainer(MapContainer* map)
{
    if (map)
        m_mapContainer = map;
}

void LayerSwitchManagerBase::setMapManager(IMapManager* mapManager)
{
    if (mapManager == m_mapManager)
        return;
    // The old manager must be detached before the pointer is replaced, or its events would still
    // reach this object.
    if (m_mapManager) {
        m_mapManager->removeEventListener(MapManagerBase::MAP_CONTAINER_SET, this, &LayerSwitchManagerBase::onMapContainerSet);
        m_mapManager->removeEventListener(IMapManager::MAP_BUILT, this, &LayerSwitchManagerBase::onMapBuilt);
    }
    m_mapManager = mapManager;
    // Without a manager the container already held stays in use.
    if (!mapManager)
        return;
    mapManager->addEventListener(IMapManager::MAP_BUILT, this, &LayerSwitchManagerBase::onMapBuilt);
    // A widget given before this manager was set would otherwise never arrive.
    if (mapManager->mapContainer()) {
        setMapContainer(mapManager->mapContainer());
        return;
    }
    mapManager->addEventListener(MapManagerBase::MAP_CONTAINER_SET, this, &LayerSwitchManagerBase::onMapContainerSet);
}

void LayerSwitchManagerBase::onMapContainerSet(Event&)
{
    if (!m_mapManager)
        return;
    // Listens for one container only: once it has arrived, later announcements from the same
    // manager are not followed.
    m_mapManager->removeEventListener(MapManagerBase::MAP_CONTAINER_SET, this, &LayerSwitchManagerBase::onMapContainerSet);
    setMapContainer(m_mapManager->mapContainer());
}

QString LayerSwitchManagerBase::googleTypeLabel(const QString& mapType)
{
    if (mapType == QLatin1String("MAP"))
        return QStringLiteral("Plan");
    if (mapType == QLatin1String("SATELLITE"))
        return QStringLiteral("Satellite");
    if (mapType == QLatin1String("HYBRID"))
        return QStringLiteral("Mixte");
    if (mapType == QLatin1String("TERRAIN"))
        return QStringLiteral("Relief");
    return QString();
}

MenuItemPtr LayerSwitchManagerBase::getGoogleMapsMenuItem()
{
    if (!m_mapContainer || !m_mapContainer->hasGoogleLayer())
        return nullptr;
    const std::optional<QStringList> types = m_googleTypes ? m_googleTypes() : std::nullopt;
    if (!types || types->isEmpty())
        return nullptr;
    auto google = std::make_shared<MenuItem>();
    google->setLabel(GOOGLE_MAPS_LABEL);
    MenuItemList children;
    for (const QString& type : *types) {
        const QString label = googleTypeLabel(type);
        // An unknown type is logged and skipped. If no type is known, the Google entry is still
        // returned, without children.
        if (label.isNull()) {
            DebugLogger::warn(UNKNOWN_GOOGLE_TYPE_LOG + type, this, QStringLiteral("getGoogleMapsMenuItem"));
            continue;
        }
        auto child = std::make_shared<MenuItem>();
        child->setLabel(label);
        child->setItemType(OrvikFunctionType::GMAPS_TMS);
        // The raw type travels with the entry because onChange() needs it; the label is only for
        // display.
        child->setEventType(type);
        children << child;
    }
    google->setChildren(children);
    return google;
}

void LayerSwitchManagerBase::onMapBuilt(Event&)
{
    // A Google entry replaces any items set earlier; when there is none, those items stay.
    if (m_lookUpServices) {
        if (MenuItemPtr google = getGoogleMapsMenuItem())
            m_menuItems = MenuItemList{google};
    }
    if (!m_menuItems)
        return;
    // A lone parent with several children is replaced by them: "Google Maps" holding Plan and
    // Satellite becomes two top-level entries. With a single child it stays nested.
    if (m_menuItems->size() == 1 && m_menuItems->first() && m_menuItems->first()->children().size() > 1)
        m_menuItems = m_menuItems->first()->children();
}

void LayerSwitchManagerBase::onChange(MapTypesSwitcherEvent& event)
{
    if (!m_mapContainer) {
        DebugLogger::error(NO_MAP_CONTAINER_LOG, this, QStringLiteral("onChange"));
        return;
    }
    const MenuItemPtr& entry = event.menuItem();
    if (!entry)
        return;
    // Google entries are switched by their raw type, such as "SATELLITE", the others by their
    // label.
    const bool google = entry->itemType() == OrvikFunctionType::GMAPS_TMS;
    const QString name = google ? entry->eventType() : entry->label();
    m_mapContainer->switchMapTypeTo(name, google, !m_lookUpServices);
}
