/*
 * Keeps the tree of proximity searches in step with the map: it switches entries, requests the
 * results of those that are on and turns answers into markers. A request goes by name through
 * getProxSearchResultsForSearchName, which dispatches an event to the virtual
 * onGetProxSearchResults, where a subclass can take another source. Online, sendOnlineRequest
 * skips extents already answered and lists the ids already received, and onSearchAnswer updates
 * both caches before the layer is drawn again. A move of the map calls forceRefresh, which runs
 * the toggled searches and the selection layers through the same path. The two caches must be
 * cleared together when the markers are dropped.
 */
#include "search/search/ProxSearchManagerBase.h"

#include "app/menu/ExtrasManagerBase.h"
#include "app/menu/MenuItem.h"
#include "app/menu/OrvikFunctionType.h"
#include "app/menu/ProxSearch.h"
#include "map/legend/LegendItemLayerType.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerModel.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/markers/ProxSearchSRM.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/SearchResults.h"
#include "protocol/net/XmlAnswer.h"
#include "search/search/ProxSearchManagerEvent.h"
#include "search/search/ProxSearchModel.h"
#include "search/search/ResultController.h"

ProxSearchManagerBase::ProxSearchManagerBase(QObject* parent)
    : IProxSearchManager(parent)
    , m_model(new ProxSearchModel(this))
    , m_resultController(std::make_shared<ResultController>())
{
    // Every online answer is read as a whole list: no page of it.
    m_resultController->setUsePagination(false);
    // The member is virtual, so a call through this pointer reaches the override of a subclass
    // although it is registered here in the base constructor.
    addEventListener(ProxSearchManagerEvent::GET_PROX_SEARCH_RESULTS, this,
                     &ProxSearchManagerBase::onGetProxSearchResults);
}

ProxSearchManagerBase::~ProxSearchManagerBase() = default;

void ProxSearchManagerBase::setProxMenuItems(const QList<std::shared_ptr<MenuItem>>& items)
{
    m_model->setProxMenuItems(items);
}

void ProxSearchManagerBase::addStartupProxSearchName(const QString& name)
{
    // A name added twice is launched once; the order of adding is the order of launch.
    if (!m_startupNames.contains(name))
        m_startupNames.append(name);
}

// Runs once: after the first pass further calls do nothing, so the names and the search tree must
// be in place before it. A name that is not found is logged and the others still start.
void ProxSearchManagerBase::tryLaunchStartupProxSearches()
{
    if (m_startupLaunched)
        return;
    for (const QString& name : std::as_const(m_startupNames)) {
        const std::shared_ptr<ProxSearch> search = getProxSearchByProperty(name);
        if (!search) {
            DebugLogger::warn(STARTUP_NOT_FOUND_LOG + name, this, QStringLiteral("tryLaunchStartupProxSearches"));
            continue;
        }
        search->setToggled(true);
        // The marker set is made visible before the request, so that its results appear as soon as
        // they are added.
        if (m_multiMarkerManager)
            m_multiMarkerManager->setVisibility(search->label(), true);
        getProxSearchResultsForSearchName(search->label(), false);
    }
    m_startupLaunched = true;
}

void ProxSearchManagerBase::getProxSearchResultsForSearchName(const QString& name, bool canBeCancelled)
{
    const std::shared_ptr<ProxSearch> search = getProxSearchByProperty(name);
    if (!search) {
        DebugLogger::error(NOT_FOUND_LOG + name, this, QStringLiteral("getProxSearchResultsForSearchName"));
        return;
    }
    // The event lives on this stack frame: a listener that works later must copy what it needs
    // from it.
    ProxSearchManagerEvent event(ProxSearchManagerEvent::GET_PROX_SEARCH_RESULTS, name, search, canBeCancelled);
    dispatchEvent(event);
}

std::shared_ptr<ProxSearch> ProxSearchManagerBase::getProxSearchByProperty(const QString& value,
                                                                           const QString& property)
{
    return getProxSearchByProperty(value, property, nullptr, false);
}

std::shared_ptr<ProxSearch> ProxSearchManagerBase::getProxSearchByProperty(
    const QString& value, const QString& property, const QList<std::shared_ptr<MenuItem>>* items, bool returnParent) const
{
    // Fake searches are matched by their key before the tree, whatever property, item list or
    // parent is asked for.
    if (const auto fake = FAKE_PROX_SEARCH.constFind(value); fake != FAKE_PROX_SEARCH.constEnd())
        return *fake;
    const QList<std::shared_ptr<MenuItem>> tree = items ? *items : m_model->proxMenuItems();
    // An entry that is found but is not a ProxSearch gives null, just like no match.
    return std::dynamic_pointer_cast<ProxSearch>(findEntry(value, property, tree, returnParent));
}

std::shared_ptr<MenuItem> ProxSearchManagerBase::findEntry(const QString& value, const QString& property,
                                                           const QList<std::shared_ptr<MenuItem>>& items,
                                                           bool returnParent) const
{
    const QByteArray name = property.toUtf8();
    const auto matches = [&name, &value](const MenuItem& item) {
        const QVariant field = item.property(name.constData());
        // An entry lacking the property must not match: its invalid value would read as an empty
        // string and equal an empty search value.
        return field.isValid() && field.toString() == value;
    };
    // Depth first, in the tree's order, with a stack of its own: the tree may nest deeply.
    std::vector<std::shared_ptr<MenuItem>> pending;
    for (const std::shared_ptr<MenuItem>& top : items) {
        if (!top)
            continue;
        // A top entry that matches is returned itself, even when the parent is asked for.
        if (matches(*top))
            return top;
        // Children are pushed in reverse so that the first one is popped first. For children A
        // (with A1) and B the stack is B, A; taking A adds A1 on top, so the visit goes A, A1, B.
        pending.assign(top->children().crbegin(), top->children().crend());
        while (!pending.empty()) {
            const std::shared_ptr<MenuItem> item = std::move(pending.back());
            pending.pop_back();
            if (!item)
                continue;
            if (matches(*item))
                return returnParent ? top : item;
            pending.insert(pending.end(), item->children().crbegin(), item->children().crend());
        }
    }
    return nullptr;
}

// Safe to repeat from the view of online traffic only while the extent stays inside an answered
// one; otherwise new requests go out.
void ProxSearchManagerBase::forceRefresh()
{
    requestToggled(m_model->proxMenuItems());
    launchToggledSelectionProxSearch();
}

void ProxSearchManagerBase::launchToggledSelectionProxSearch()
{
    // Selection layers are read whether their set is shown or not.
    for (const QString& name : FAKE_PROX_SEARCH.keys())
        getProxSearchResultsForSearchName(name, true);
}

void ProxSearchManagerBase::requestToggled(const QList<std::shared_ptr<MenuItem>>& items)
{
    // Depth first, in the tree's order, with a stack of its own: the tree may nest deeply.
    std::vector<std::shared_ptr<MenuItem>> pending(items.crbegin(), items.crend());
    while (!pending.empty()) {
        const std::shared_ptr<MenuItem> item = std::move(pending.back());
        pending.pop_back();
        if (!item)
            continue;
        auto* search = qobject_cast<ProxSearch*>(item.get());
        if (search && search->toggled() && !search->dontRequestMe())
            getProxSearchResultsForSearchName(search->label(), true);
        // The children are visited even when this entry is off or not to be requested, since a
        // child can be on by itself.
        pending.insert(pending.end(), item->children().crbegin(), item->children().crend());
    }
}

void ProxSearchManagerBase::tryToggleProxSearch(const QString& name, bool on)
{
    const std::shared_ptr<ProxSearch> search = getProxSearchByProperty(name);
    // Nothing is requested when the search already has the wanted state. The flag is set by toggle
    // here, as no screen has done so.
    if (search && search->toggled() != on)
        toggle(search, on, true);
}

void ProxSearchManagerBase::toggle(const std::shared_ptr<MenuItem>& entry, bool on, bool setOwnFlag)
{
    // Each entry is switched before its children and its parent group is
    // settled after them, as a recursion would; the stack is our own, for
    // trees nested deeply.
    struct Level {
        std::shared_ptr<MenuItem> entry;
        QList<std::shared_ptr<MenuItem>> children;
        // Taken when the level is pushed, to know at the end whether a parent group has to be
        // settled.
        bool isSearch = false;
        // Index of the next child to switch; the level is finished when it reaches the number of
        // children.
        qsizetype next = 0;
    };
    std::vector<Level> levels;
    const auto isSearch = [](const MenuItem& item) { return item.itemType() == OrvikFunctionType::SEARCH; };
    // The caller's choice about the flag concerns this first entry only; entries below it have
    // theirs set.
    if (switchEntry(entry, on, setOwnFlag))
        levels.push_back({entry, entry->children(), isSearch(*entry)});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next < level.children.size()) {
            // The child is copied out and the index advanced before the push below, which may move
            // the vector and leave the level reference dangling.
            const std::shared_ptr<MenuItem> child = level.children.at(level.next++);
            const bool search = child && isSearch(*child);
            if (child && switchEntry(child, on, true))
                levels.push_back({child, child->children(), search});
            continue;
        }
        // Moved out before the pop, because its entry is still needed for the parent.
        const Level done = std::move(level);
        levels.pop_back();
        if (done.isSearch)
            applyParentRecursion(done.entry->label());
    }
}

// Returns false when a search has no label, and toggle then leaves out its children and its parent
// group. Other kinds of entry return true even if no manager is set to act on them.
bool ProxSearchManagerBase::switchEntry(const std::shared_ptr<MenuItem>& entry, bool on, bool setOwnFlag)
{
    if (setOwnFlag)
        entry->setToggled(on);
    const bool isSearch = entry->itemType() == OrvikFunctionType::SEARCH;
    if (isSearch) {
        const QString label = entry->label();
        if (label.isEmpty()) {
            DebugLogger::error(EMPTY_LABEL_LOG, this, QStringLiteral("toggle"));
            return false;
        }
        // The entry switched may be a different object from the one registered under this label,
        // so that one is brought to the same state; requestToggled reads the flags in the tree.
        if (const std::shared_ptr<ProxSearch> named = getProxSearchByProperty(label))
            named->setToggled(on);
        if (m_multiMarkerManager)
            m_multiMarkerManager->setVisibility(label, on);
        if (on)
            getProxSearchResultsForSearchName(label, false);
    } else if (entry->itemType() == OrvikFunctionType::LAYER) {
        if (m_extrasManager)
            m_extrasManager->onLayerToggled(entry, LegendItemLayerType::LAYER);
    } else if (entry->itemType() == OrvikFunctionType::ANALYSIS) {
        if (m_extrasManager)
            m_extrasManager->onAnalysisToggled(entry);
    }
    return true;
}

// A group is on as soon as one direct child is on: with children off, on, off it is on, and when
// the last one goes off it goes off too. The parent found is the top entry of the branch, and
// groups between are not changed here.
void ProxSearchManagerBase::applyParentRecursion(const QString& name)
{
    const std::shared_ptr<ProxSearch> parent = getProxSearchByProperty(name, MenuItem::LABEL, nullptr, true);
    if (!parent || !parent->hasChildren())
        return;
    bool anyOn = false;
    for (const std::shared_ptr<MenuItem>& child : parent->children())
        anyOn = anyOn || (child && child->toggled());
    parent->setToggled(anyOn);
}

std::shared_ptr<MenuItem> ProxSearchManagerBase::getMenuItemInPSLFromSearchName(const QString&)
{
    return nullptr;
}

MapManagerBase* ProxSearchManagerBase::mapManager() const
{
    return m_mapManager;
}

MultiMarkerManager* ProxSearchManagerBase::multiMarkerManager() const
{
    return m_multiMarkerManager;
}

void ProxSearchManagerBase::setMultiMarkerManager(MultiMarkerManager* manager)
{
    m_multiMarkerManager = manager;
}

ExtrasManagerBase* ProxSearchManagerBase::extrasManager() const
{
    return m_extrasManager;
}

void ProxSearchManagerBase::setExtrasManager(ExtrasManagerBase* manager)
{
    m_extrasManager = manager;
}

void ProxSearchManagerBase::setMapManager(MapManagerBase* manager)
{
    // Setting the same manager again must not add a second listener, which would refresh twice for
    // one move.
    if (manager == m_mapManager)
        return;
    if (m_mapManager)
        m_mapManager->removeEventListener(IMapManager::ON_EXTENT_CHANGED, this, &ProxSearchManagerBase::onExtentChanged);
    m_mapManager = manager;
    if (manager)
        manager->addEventListener(IMapManager::ON_EXTENT_CHANGED, this, &ProxSearchManagerBase::onExtentChanged);
}

void ProxSearchManagerBase::onExtentChanged(Event&)
{
    forceRefresh();
}

// Ids a and b give a, separator, b, separator. With none received the result is a lone separator,
// so the request field is never empty.
QString ProxSearchManagerBase::ignoreList(const QString& searchName) const
{
    QString list;
    for (const QString& id : m_receivedIds.value(searchName))
        list += id + IGNORE_SEPARATOR;
    return list.isEmpty() ? IGNORE_SEPARATOR : list;
}

void ProxSearchManagerBase::onGetProxSearchResults(ProxSearchManagerEvent& event)
{
    sendOnlineRequest(event.searchName(), event.canBeCancelled());
}

void ProxSearchManagerBase::sendOnlineRequest(const QString& searchName, bool canBeCancelled)
{
    const std::optional<MapExtent> current = m_mapManager ? m_mapManager->currentExtent() : std::nullopt;
    if (!current)
        return;
    const MapExtent extent = *current;
    // Containment in a single answered extent is required: two that cover the current one only
    // together do not prevent a request.
    for (const MapExtent& answered : m_answeredExtents.value(searchName)) {
        if (answered.containsExtent(extent))
            return;
    }
    // Already received ids are left out of the answer because their markers are still in the set.
    const QString name = searchName + QStringLiteral("!IGNORE_FEATURES=") + ignoreList(searchName)
                         + QStringLiteral("!FILTER_EXTENT=") + m_mapManager->currentExtentFormattedOrvik();
    const QString command = FormatterFactory::getInstance()->createSearchCommand(
        name, QString(), false, false, false, QString(),
        {{QStringLiteral("MAX_RESULTS"), QString::number(NB_RESULTS_MAX)}});
    QPointer<ProxSearchManagerBase> self(this);
    RequestManager::getInstance()->sendRequest(
        command,
        [self](const XmlAnswer& answer, const QVariantList& params) {
            if (self)
                self->onSearchAnswer(answer, params);
        },
        QVariantList{QVariant::fromValue(extent), searchName}, true, canBeCancelled);
}

void ProxSearchManagerBase::onSearchAnswer(const XmlAnswer& answer, const QVariantList& params)
{
    const pugi::xml_node root = answer.root();
    const QString searchName =
        QString::fromUtf8(root.child("RECHERCHE").child("NAME").text().get());
    // This test comes before the extent is recorded; otherwise a refused extent would count as
    // answered and not be requested again.
    if (ResultControllerBase::isTooMany(root)) {
        // Asked again on the next extent change.
        if (searchName.isEmpty())
            DebugLogger::warn(NO_SEARCH_NAME_LOG, this, QStringLiteral("onSearchAnswer"));
        return;
    }
    const QString requested = params.value(1).toString();
    // The name in the answer wins, and the requested one is the fallback when the answer gives
    // none.
    const QString name = searchName.isEmpty() ? requested : searchName;
    // The extent recorded is the one sent with the request, since the map may have moved
    // meanwhile. It is recorded even for an empty answer, which saves asking again about an area
    // without results.
    if (!params.isEmpty() && params.first().canConvert<MapExtent>())
        recordAnsweredExtent(name, params.first().value<MapExtent>());
    // One controller serves all searches, so the lists of the previous answer are cleared before
    // loading.
    m_resultController->clear();
    m_resultController->loadResults(root);
    const QList<std::shared_ptr<SearchResults>> lists = m_resultController->searchResults();
    if (!lists.isEmpty() && lists.first()) {
        addResultsAsMarkers(*lists.first(), name);
        storeResults(*lists.first(), name);
    }
    refreshLayer(name);
}

void ProxSearchManagerBase::recordAnsweredExtent(const QString& searchName, const MapExtent& extent)
{
    m_answeredExtents[searchName].append(extent);
}

void ProxSearchManagerBase::refreshLayer(const QString& searchName)
{
    if (m_multiMarkerManager)
        m_multiMarkerManager->refresh(searchName);
}

void ProxSearchManagerBase::addResultsAsMarkers(SearchResults& results, const QString& searchName)
{
    // Done before the markers are built, so that their results already carry the search name.
    results.setSearchName(searchName);
    QStringList& received = m_receivedIds[searchName];
    const QList<SearchResultModelPtr>& content = results.content();
    for (const SearchResultModelPtr& result : content) {
        // Each id is kept once, as stores and extents that overlap can return the same object
        // again.
        if (result && !received.contains(result->champGeo()))
            received.append(result->champGeo());
    }
    const std::shared_ptr<ProxSearch> search = getProxSearchByProperty(searchName);
    if (m_multiMarkerManager) {
        for (const SearchResultModelPtr& result : content) {
            if (!result)
                continue;
            // Without a matching search the name stands in for the label. A label "Parking" and an
            // object 12 give the id "Parking", separator, 12.
            const QString label = search ? search->label() : searchName;
            m_multiMarkerManager->addMarker(searchName, MarkerModel(std::make_shared<ProxSearchSRM>(search, result)),
                                            label + MARKER_ID_SEPARATOR + result->champGeo());
        }
    }
    DebugLogger::info(QString::number(content.size()) + RESULTS_LOG + searchName, this,
                      QStringLiteral("addResultsAsMarkers"));
}

// Empty by default: online results are kept by a subclass that has somewhere to put them.
void ProxSearchManagerBase::storeResults(const SearchResults&, const QString&) {}

void ProxSearchManagerBase::clearCaches()
{
    m_answeredExtents.clear();
    m_receivedIds.clear();
}
