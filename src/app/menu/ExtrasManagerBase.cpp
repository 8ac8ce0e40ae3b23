/*
 * Keeps the list of extra menu entries, carries out a selected entry and maintains the layers
 * drawn from local data while offline. Entries are filtered and given their start-up state as they
 * are added, which needs the map manager and, for classes, the analysis manager to be set first. A
 * selection then goes to the legend manager, the analysis manager or the bus. Once the map is
 * built, extent changes and the end of a pinch reload local layers, while network changes add or
 * remove them.
 */
#include "app/menu/ExtrasManagerBase.h"

#include "app/config/CapabilitiesConfig.h"
#include "app/menu/ExtrasManagerEvent.h"
#include "app/menu/IAnalysisManager.h"
#include "app/ports/ILegendManager.h"
#include "app/ports/IMapManager.h"
#include "app/menu/MenuOrvikEvent.h"
#include "app/menu/OrvikFunctionType.h"
#include "mapcore/layers/IMapLayer.h"
#include "mapcore/layers/IVYServerImageLayer.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapType.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/vector/VectorLayerFactory.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/RequestManager.h"
#include "protocol/events/SyncManagerEvent.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/LayerPersistorManager.h"
#include "storage/stores/ModifGeomPersistorManager.h"

ExtrasManagerBase::ExtrasManagerBase(QObject* parent) : ManagerBase(parent)
{
    EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &ExtrasManagerBase::onNetworkChange);
}

ExtrasManagerBase::~ExtrasManagerBase()
{
    EventBroker::unsubscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &ExtrasManagerBase::onNetworkChange);
}

// Concerns the network alone; isOfflineWork() asks about the data source, and the two can differ.
bool ExtrasManagerBase::isOffline()
{
    return !RequestManager::IS_ONLINE;
}

// True when the connection pool is in its offline mode, the condition for drawing layers from
// local data.
bool ExtrasManagerBase::isOfflineWork()
{
    return ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE;
}

void ExtrasManagerBase::setMapManager(IMapManager* mapManager)
{
    // Which of the two events the old manager is being heard for depends on whether its map was
    // built, so both listeners are taken off.
    if (m_mapManager) {
        m_mapManager->removeEventListener(IMapManager::MAP_BUILT, this, &ExtrasManagerBase::onMapBuilt);
        m_mapManager->removeEventListener(IMapManager::ON_EXTENT_CHANGED, this, &ExtrasManagerBase::onExtentChanged);
    }
    m_mapManager = mapManager;
    // Extent changes are not listened to yet; onMapBuilt() starts that.
    if (m_mapManager)
        m_mapManager->addEventListener(IMapManager::MAP_BUILT, this, &ExtrasManagerBase::onMapBuilt);
}

// --- The list ---

void ExtrasManagerBase::addExtraMenuItems(const MenuItemList& items)
{
    // An empty list sends no event, but a list whose entries are all rejected still announces the
    // unchanged items.
    if (items.isEmpty())
        return;
    MenuItemList accepted;
    for (const MenuItemPtr& entry : items) {
        if (!entry)
            continue;
        switch (entry->itemType()) {
        case OrvikFunctionType::ANALYSIS:
        case OrvikFunctionType::TMS:
        case OrvikFunctionType::GMAPS_TMS:
        case OrvikFunctionType::LAYER:
            if (isVisibleAtStartup(entry->label()))
                entry->setToggled(true);
            // Done for all four types; an entry whose legend layer has no classes is left as it
            // is.
            fillAnalysisClasses(entry);
            accepted.append(entry);
            break;
        // The permission is read as the entry is added: a refused entry is dropped without a log,
        // and a later change of the flag does not bring it back.
        case OrvikFunctionType::STATISTIC:
            if (m_canDisplayStats)
                accepted.append(entry);
            break;
        case OrvikFunctionType::MODIF_GEOM:
            if (m_canDisplayModGeoms) {
                accepted.append(entry);
                // Sent once per accepted entry of this type, before the list event below.
                ExtrasManagerEvent needLogin(ExtrasManagerEvent::ON_FUNC_NEED_LOGIN);
                dispatchEvent(needLogin);
            }
            break;
        default:
            // The first child alone decides for the group. Its members go through a nested call,
            // which appends and announces them before this call appends its own: a layer X
            // followed by a group of A and B ends up as A, B, X, with two list events.
            if (entry->hasChildren()) {
                // A group of base maps brings its members, not itself.
                const MenuItemPtr& first = entry->children().first();
                if (first && first->itemType() == OrvikFunctionType::TMS)
                    addExtraMenuItems(entry->children());
            } else {
                DebugLogger::error(FORBIDDEN_TYPE_LOG + QString::number(entry->itemType()), this,
                                   QStringLiteral("addExtraMenuItems"));
            }
            break;
        }
    }
    m_items.append(accepted);
    // The event carries the complete list, not just the entries added by this call.
    ExtrasManagerEvent changed(ExtrasManagerEvent::ON_EXTRAS_ITEMS, m_items);
    dispatchEvent(changed);
}

bool ExtrasManagerBase::isVisibleAtStartup(const QString& label) const
{
    // Without a map manager the configured pairs are not consulted either, and the entry starts
    // switched off.
    if (!m_mapManager) {
        DebugLogger::warn(NO_MAP_MANAGER_LOG, this, QStringLiteral("isVisibleAtStartup"));
        return false;
    }
    const QString& pairs = CapabilitiesConfig::initialLegendStatic;
    if (!pairs.isEmpty()) {
        // The pairs come before the map's legend. With "Roads=1@Rivers=0", Roads is on and Rivers
        // is off without looking further, while a label not named there falls through to the
        // legend. A part with two equals signs splits into three and is skipped.
        for (const QString& part : pairs.split(QLatin1Char('@'))) {
            if (!part.contains(QLatin1Char('=')))
                continue;
            const QStringList sides = part.split(QLatin1Char('='));
            if (sides.size() == 2 && sides.at(0) == label)
                return sides.at(1) == QLatin1String("1");
        }
    }
    const pugi::xml_node layer = IAnalysisManager::findLegendLayer(m_mapManager->initialLegend(), label);
    // A layer without style has no start-up visibility of its own: off.
    return layer && QLatin1String(layer.child("STYLE").attribute("iVisible").value()) == QLatin1String("1");
}

void ExtrasManagerBase::fillAnalysisClasses(const MenuItemPtr& entry)
{
    if (!m_mapManager || !m_analysisManager)
        return;
    // Reads the start-up legend, so classes are known before any analysis is launched. The last
    // argument suppresses the event per entry, since the list event follows.
    const pugi::xml_node layer = IAnalysisManager::findLegendLayer(m_mapManager->initialLegend(), entry->label());
    if (layer)
        m_analysisManager->fillMenuItemsForItemAnalysisNode(entry, layer, false);
}

// --- Carrying out an entry ---

void ExtrasManagerBase::onMenuItemSelection(const MenuItemPtr& entry)
{
    // Tested first because canCarryOut() lets a null entry pass.
    if (!entry) {
        DebugLogger::error(NOT_A_MENU_ITEM_LOG, this, QStringLiteral("onMenuItemSelection"));
        return;
    }
    if (!canCarryOut(entry)) {
        VyAlert::infoLight(OFFLINE_UNAVAILABLE_TEXT);
        return;
    }
    // Types without a case here, such as TMS, are accepted but do nothing.
    switch (entry->itemType()) {
    case OrvikFunctionType::ANALYSIS:
        onAnalysisToggled(entry);
        break;
    case OrvikFunctionType::STATISTIC: {
        MenuOrvikEvent request(MenuOrvikEvent::ON_STATISTIC_REQUESTED, entry);
        EventBroker::broadcast(request);
        break;
    }
    case OrvikFunctionType::MODIF_GEOM: {
        MenuOrvikEvent request(MenuOrvikEvent::ON_MODIF_GEOM_REQUESTED, entry);
        EventBroker::broadcast(request);
        break;
    }
    case OrvikFunctionType::LAYER:
        onLayerToggled(entry, ILegendManager::LAYER_TYPE_LAYER);
        break;
    case OrvikFunctionType::SELECTION_LAYER:
        onLayerToggled(entry, ILegendManager::LAYER_TYPE_SELECTION);
        break;
    default:
        break;
    }
}

bool ExtrasManagerBase::canCarryOut(const MenuItemPtr& entry)
{
    // Online, everything passes. Offline, an entry needs both a type that works on local data and
    // the offline pool: a layer passes with that pool, an analysis does not even then.
    if (!entry || !isOffline())
        return true;
    const int type = entry->itemType();
    const bool localType = type == OrvikFunctionType::MODIF_GEOM || type == OrvikFunctionType::LAYER
        || type == OrvikFunctionType::SELECTION_LAYER;
    return localType && isOfflineWork();
}

// The entry must already hold its new toggled state, which is passed on as the wanted visibility.
void ExtrasManagerBase::onLayerToggled(const MenuItemPtr& entry, const QString& layerType)
{
    if (!entry)
        return;
    if (!m_legendManager) {
        DebugLogger::error(NO_LEGEND_MANAGER_LOG + entry->label(), this, QStringLiteral("onLayerToggled"));
        return;
    }
    m_legendManager->toggleLayerVisibility(layerType, entry->label(), entry->toggled());
}

void ExtrasManagerBase::onAnalysisToggled(const MenuItemPtr& entry)
{
    if (!entry)
        return;
    // Switching on goes through the bus, where AnalysisManagerBase also records the entry so that
    // its classes can be filled in later; switching off needs no such record and calls the manager
    // directly.
    if (entry->toggled()) {
        MenuOrvikEvent request(MenuOrvikEvent::ON_ANALYSIS_REQUESTED, entry);
        EventBroker::broadcast(request);
    } else if (m_analysisManager) {
        m_analysisManager->removeAnalysis(entry->label());
    } else {
        DebugLogger::error(NO_ANALYSIS_MANAGER_LOG + entry->label(), this, QStringLiteral("onAnalysisToggled"));
    }
}

void ExtrasManagerBase::setCurrentLegendState()
{
    if (m_items.isEmpty())
        return;
    QStringList state;
    for (const MenuItemPtr& entry : std::as_const(m_items)) {
        const int type = entry->itemType();
        if (type == OrvikFunctionType::TMS || type == OrvikFunctionType::LAYER) {
            // Builds the same form that isVisibleAtStartup() reads, such as "Roads=1@Rivers=0"
            // once joined.
            state << entry->label() + (entry->toggled() ? QStringLiteral("=1") : QStringLiteral("=0"));
        } else if (type == OrvikFunctionType::ANALYSIS && m_analysisManager) {
            // Launched directly and not through the bus, so AnalysisManagerBase does not start
            // waiting for this entry's classes.
            if (entry->toggled())
                m_analysisManager->launchAnalysis(entry->label(), type, false);
            else
                m_analysisManager->removeAnalysis(entry->label());
        }
    }
    // Analyses are not part of the string, so a list holding nothing else passes an empty state.
    if (m_legendManager)
        m_legendManager->refreshLegendState(state.join(QLatin1Char('@')));
    else
        DebugLogger::error(NO_LEGEND_MANAGER_LOG + state.join(QLatin1Char('@')), this,
                           QStringLiteral("setCurrentLegendState"));
}

// --- Local layers while offline ---

MapContainer* ExtrasManagerBase::mapContainer() const
{
    return m_mapManager ? m_mapManager->mapContainer() : nullptr;
}

bool ExtrasManagerBase::mapHasLayer(const QString& id) const
{
    // Also false when there is no map yet, so callers that go on to add a layer test for the map
    // themselves.
    MapContainer* map = mapContainer();
    return map && map->layerManager()->getLayerById(id);
}

void ExtrasManagerBase::onMapBuilt(Event&)
{
    if (!m_mapManager)
        return;
    // The build is handled once per map manager setting; dropping this listener keeps a later
    // build event from adding the extent listener again.
    m_mapManager->removeEventListener(IMapManager::MAP_BUILT, this, &ExtrasManagerBase::onMapBuilt);
    m_mapManager->addEventListener(IMapManager::ON_EXTENT_CHANGED, this, &ExtrasManagerBase::onExtentChanged);
    if (MapContainer* map = mapContainer()) {
        // The previous map is released first, so the end of a pinch is heard from one map at a
        // time.
        if (m_listenedMap)
            m_listenedMap->removeEventListener(PanAndPinchMappingTool::MULTI_TOUCH_END, this,
                                               &ExtrasManagerBase::onMultiTouchEnd);
        m_listenedMap = map;
        map->addEventListener(PanAndPinchMappingTool::MULTI_TOUCH_END, this, &ExtrasManagerBase::onMultiTouchEnd);
    }
    // No network change may follow when the program starts offline, so the local layers are added
    // here as well.
    if (isOfflineWork())
        loadLegendStateFromLocal();
}

void ExtrasManagerBase::onNetworkChange(SyncManagerEvent& event)
{
    // With the network back, the local layers leave the map and their ids are forgotten, even if
    // there is no map. When it goes down, layers are added only if the offline pool is in use.
    if (event.available()) {
        if (MapContainer* map = mapContainer()) {
            for (const QString& id : std::as_const(m_localLayerIds))
                map->layerManager()->removeLayerById(id);
        }
        m_localLayerIds.clear();
    } else if (isOfflineWork()) {
        loadLegendStateFromLocal();
    }
}

void ExtrasManagerBase::loadLegendStateFromLocal()
{
    if (!mapContainer())
        return;
    for (const MenuItemPtr& entry : std::as_const(m_items)) {
        if (entry->itemType() != OrvikFunctionType::LAYER)
            continue;
        // The formatted label serves as the layer's id on the map, in the list of local ids and
        // for the legend manager, so all three must use the same formatting.
        const QString id = ModifGeomPersistorManager::format(entry->label());
        // Makes repeated calls harmless: a layer already on the map is neither added nor loaded
        // again.
        if (mapHasLayer(id))
            continue;
        // The layer is created before its content is requested under the same id.
        addLocalDrawLayer(entry);
        if (m_legendManager)
            m_legendManager->loadFromLocal(id);
    }
}

void ExtrasManagerBase::addLocalDrawLayer(const MenuItemPtr& entry)
{
    MapContainer* map = mapContainer();
    if (!entry || !map)
        return;
    const QString id = ModifGeomPersistorManager::format(entry->label());
    if (mapHasLayer(id))
        return;
    // The id can still be listed although the map no longer has the layer, so it is tested to
    // avoid loading it twice per refresh.
    if (!m_localLayerIds.contains(id))
        m_localLayerIds.append(id);
    MapTypeOptions options;
    options.put(MapTypeOptions::MAPID, id);
    options.put(MapTypeOptions::RENDERER, RendererConstants::BASIC_RENDERER);
    IMapLayer* layer = VectorLayerFactory::createFactory()->createNewMapLayer(map, MapType::BASIC_VECTOR, options);
    // Brings the new layer in line with an entry that is switched off; refreshes then skip it
    // while it stays hidden.
    if (layer && !entry->toggled())
        layer->hide();
}

void ExtrasManagerBase::onExtentChanged(Event&)
{
    // Not forced, so nothing is reloaded while images are frozen.
    refreshLocalLayers(false);
}

void ExtrasManagerBase::onMultiTouchEnd(Event&)
{
    // Forced, because the freeze may still be set at this moment and would otherwise suppress the
    // reload.
    refreshLocalLayers(true);
}

void ExtrasManagerBase::refreshLocalLayers(bool force)
{
    // A pinch in progress only moves images; the layers follow when it ends.
    if (IVYServerImageLayer::FREEZE && !force)
        return;
    MapContainer* map = mapContainer();
    if (!map || !m_legendManager)
        return;
    // Hidden layers are skipped to spare the loading; an id without a layer on the map counts as
    // due for loading.
    auto shouldReload = [map](const QString& id) {
        IMapLayer* layer = map->layerManager()->getLayerById(id);
        return !layer || layer->isVisible();
    };
    // No value means the available tables are unknown, and every local id is tried. With a list
    // holding just "a", local ids "a" and "b" lead to a reload of "a" alone.
    const std::optional<QStringList>& tables = LayerPersistorManager::availableOfflineLayers();
    for (const QString& id : std::as_const(m_localLayerIds)) {
        if (tables && !tables->contains(id))
            continue;
        if (shouldReload(id))
            m_legendManager->loadFromLocal(id);
    }
    // Selection layers follow the same visibility rule but are not checked against the table list.
    for (const QString& id : m_legendManager->loadedSelectionLayers()) {
        if (shouldReload(id))
            m_legendManager->loadSelectionFromLocal(id);
    }
}
