/*
 * Chooses where proximity results come from and adds the stores and the edit highlight to the base
 * manager. A request dispatched by the base reaches onGetProxSearchResults, which reads the local
 * store when offline or for a selection layer, and otherwise lets the base go online. Store
 * results follow the same path to markers as online ones, then highlightPendingEdits looks up the
 * edits and marks the objects concerned. The caches of answered extents and received ids belong to
 * the base, and reset must clear them before anything is asked again.
 */
#include "search/search/ProxSearchManager.h"

#include "app/menu/MenuItem.h"
#include "app/menu/ProxSearch.h"
#include "map/markers/IMarker.h"
#include "map/build/MapManagerBase.h"
#include "map/editing/ModifGeomEvent.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/markers/NonGraphicMarker.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/model/SearchResults.h"
#include "search/search/ProxSearchManagerEvent.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/POIPersistorMaster.h"

#include <QTimer>

namespace {
// Read at each call, so a change of mode takes effect with the next request.
bool workingOffline()
{
    return ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE;
}
}

ProxSearchManager::ProxSearchManager(QObject* parent) : ProxSearchManagerBase(parent) {}

// Listeners given this manager as owner are dropped with it.
ProxSearchManager::~ProxSearchManager() = default;

void ProxSearchManager::onPOISelection(const std::shared_ptr<MenuItem>& item, bool toggled)
{
    // The last argument is false because the screen has already flipped this entry; the manager
    // still switches its children, the marker set and the parent group.
    if (item)
        toggle(item, toggled, false);
}

void ProxSearchManager::reset(bool refresh)
{
    // Cleared together with the markers: a remembered extent would suppress the next online
    // request, and remembered ids would be left out of its answer although their markers are gone.
    clearCaches();
    if (MultiMarkerManager* markers = multiMarkerManager())
        markers->reset();
    if (refresh) {
        // Each reset asks again on its own, once the stores have settled.
        QTimer::singleShot(m_resetRefreshDelay, this, [this] { forceRefresh(); });
    }
}

void ProxSearchManager::setMarkerAsHighlighted(const SearchResultModel& result, bool highlighted, bool refresh)
{
    MultiMarkerManager* markers = multiMarkerManager();
    if (!markers)
        return;
    // The id must have the form addResultsAsMarkers gives it: name, separator, object id. An
    // unknown marker gives null, and the cast below then skips it.
    const IMarkerPtr marker =
        markers->getMarker(result.nameRech(), result.nameRech() + MARKER_ID_SEPARATOR + result.champGeo());
    // Only markers drawn by their set carry a highlight.
    if (auto* drawn = dynamic_cast<NonGraphicMarker*>(marker.get()))
        drawn->setHighlighted(highlighted);
    if (refresh)
        refreshLayer(result.nameRech());
}

void ProxSearchManager::getProxSearchResultsForSearchName(const QString& name, bool canBeCancelled)
{
    ProxSearchManagerBase::getProxSearchResultsForSearchName(name, canBeCancelled);
}

void ProxSearchManager::launchToggledSelectionProxSearch()
{
    ProxSearchManagerBase::launchToggledSelectionProxSearch();
}

void ProxSearchManager::addFakeProxSearch(const QString& searchName)
{
    auto search = std::make_shared<ProxSearch>();
    search->setLabel(searchName);
    // From here on the name is found before the menu tree is searched, is requested by every
    // forceRefresh and is read from the store even when online. Adding the same name again
    // replaces the entry.
    FAKE_PROX_SEARCH.insert(searchName, search);
}

POIPersistorMaster* ProxSearchManager::poiPersistorMaster() const
{
    return m_poiPersistorMaster;
}

void ProxSearchManager::setPoiPersistorMaster(POIPersistorMaster* master)
{
    m_poiPersistorMaster = master;
}

QString ProxSearchManager::labelForIconPath(const QString& iconPath) const
{
    // When several searches share an icon, the first one in tree order gives the label.
    const std::shared_ptr<ProxSearch> search =
        getProxSearchByProperty(iconPath, MenuItem::ICON_PATH, nullptr, false);
    return search ? search->label() : QString();
}

void ProxSearchManager::setModifGeomManager(EventDispatcher* source)
{
    // The previous source is left only while it lives.
    if (m_modifGeomOwner)
        m_modifGeomSource->removeEventListenersOf(this);
    m_modifGeomSource = source;
    // The dispatcher itself is a raw pointer; its QObject side, held in a QPointer, tells whether
    // it is still alive when the source is changed.
    m_modifGeomOwner = dynamic_cast<QObject*>(source);
    // This reset does not ask again by itself; the searches come back with the next refresh, such
    // as a move of the map.
    if (source)
        source->addEventListener(ModifGeomEvent::ON_MODIF_GEOM_VALIDATION, this, [this](Event&) { reset(false); });
}

void ProxSearchManager::onGetProxSearchResults(ProxSearchManagerEvent& event)
{
    if (workingOffline() || FAKE_PROX_SEARCH.contains(event.searchName()))
        readStore(event.searchName());
    else
        ProxSearchManagerBase::onGetProxSearchResults(event);
}

void ProxSearchManager::storeResults(const SearchResults& results, const QString& searchName)
{
    // Tested when the answer arrives, which may be after a switch to offline; such an answer is
    // shown but not stored.
    if (!workingOffline() && m_poiPersistorMaster)
        m_poiPersistorMaster->putPOI(searchName, results.content());
}

void ProxSearchManager::readStore(const QString& searchName)
{
    MapManagerBase* map = mapManager();
    const std::optional<MapExtent> current = map ? map->currentExtent() : std::nullopt;
    // Without a map extent or a store there is nothing to read, and the extent is not recorded as
    // answered.
    if (!current || !m_poiPersistorMaster)
        return;
    QPointer<ProxSearchManager> self(this);
    m_poiPersistorMaster->getPOI(
        searchName, *current, receivedIds().value(searchName),
        [self](const QString& name, const MapExtent& extent, const std::shared_ptr<SearchResults>& results) {
            if (!self)
                return;
            // Recorded even when there are no results. Unlike the online path, this one does not
            // consult the recorded extents before reading.
            self->recordAnsweredExtent(name, extent);
            if (results)
                self->addResultsAsMarkers(*results, name);
            self->refreshLayer(name);
            // The markers are already drawn at this point; the highlight follows when the edits
            // have been loaded.
            self->highlightPendingEdits(results, name);
        });
}

void ProxSearchManager::highlightPendingEdits(const std::shared_ptr<SearchResults>& results, const QString& searchName)
{
    if (!results || results->content().isEmpty()) {
        refreshLayer(searchName);
        return;
    }
    // The edits are looked up under the first result's name for the whole list.
    const QString infoName = results->content().first()->infoName();
    if (infoName.isEmpty())
        return;
    ModifGeomEditionPersistor* editions =
        m_modifGeomPersistorManager ? m_modifGeomPersistorManager->getModifGeomEditionPersistor() : nullptr;
    if (!editions || !editions->isInit()) {
        DebugLogger::warn(EDITION_STORE_NOT_READY_LOG, this, QStringLiteral("highlightPendingEdits"));
        return;
    }
    // The callback below keeps its own copy of the list, so the results stay available until the
    // edits arrive.
    const QList<SearchResultModelPtr> content = results->content();
    QStringList ids;
    for (const SearchResultModelPtr& result : content)
        ids.append(result->champGeo());
    QPointer<ProxSearchManager> self(this);
    editions->loadMGEByInfonameAndIds(
        infoName, ids, [self, content, searchName](const QList<ModifGeomEditionPtr>& found) {
            if (!self)
                return;
            QSet<QString> edited;
            for (const ModifGeomEditionPtr& edition : found) {
                if (edition)
                    edited.insert(edition->alphaJ());
            }
            // Results without an edit are set back to normal too, so a highlight ends once its
            // edit is gone. With results 1, 2, 3 and an edit on 2, only 2 is highlighted. The
            // layer is refreshed once, after the loop.
            for (const SearchResultModelPtr& result : content)
                self->setMarkerAsHighlighted(*result, edited.contains(result->champGeo()));
            self->refreshLayer(searchName);
        });
}
