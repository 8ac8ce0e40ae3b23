/*
 * Leads from typed text to suggestion rows and on to a server search. takeText() opens a round:
 * online it notes the awaited searches and dispatches one event for each, offline it walks the
 * stored points one search at a time. Online blocks pass through addIfAwaited(), which drops those
 * of an outdated text; offline ones go straight to addResults(), guarded by a generation number. A
 * submit reads the cache and not the rows shown, so blocks must be cached before they are added.
 */
#include "search/search/MultiSuggestManagerBase.h"

#include "app/config/CapabilitiesConfig.h"
#include "app/menu/OrvikFunctionType.h"
#include "app/menu/TextSearch.h"
#include "map/search/IProxSearchModel.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/util/XMLUtils.h"
#include "search/search/MainResultsController.h"
#include "search/search/MultiSuggestCacheManager.h"
#include "search/search/MultiSuggestManagerEvent.h"
#include "search/search/POIView.h"
#include "storage/stores/POIPersistorMaster.h"
#include "storage/sql/SQLResult.h"

namespace {

// Keeps the order; null entries and items of another type fail the cast and are dropped.
IMainResultsController::TextSearchList asTextSearches(const MenuItemList& items)
{
    IMainResultsController::TextSearchList searches;
    for (const MenuItemPtr& item : items) {
        if (auto search = std::dynamic_pointer_cast<TextSearch>(item))
            searches << search;
    }
    return searches;
}

QString filterNameOf(const MenuItemPtr& item)
{
    auto search = std::dynamic_pointer_cast<TextSearch>(item);
    return search ? search->filterName() : QString();
}

}

MultiSuggestManagerBase::MultiSuggestManagerBase(QObject* parent) : IMultiSuggestManager(parent)
{
    addEventListener(MultiSuggestManagerEvent::GET_TEXT_SEARCH_RESULTS, this,
                     &MultiSuggestManagerBase::onGetTextSearchResults);
}

MultiSuggestManagerBase::~MultiSuggestManagerBase() = default;

void MultiSuggestManagerBase::setMultiSuggestCacheManager(MultiSuggestCacheManager* cache)
{
    if (cache)
        m_multiSuggestCacheManager = cache;
}

MultiSuggestCacheManager* MultiSuggestManagerBase::multiSuggestCacheManager() const
{
    return m_multiSuggestCacheManager;
}

void MultiSuggestManagerBase::setMainResultController(MainResultsController* controller)
{
    m_mainResultController = controller;
}

MainResultsController* MultiSuggestManagerBase::mainResultController() const
{
    return m_mainResultController;
}

void MultiSuggestManagerBase::setPOIPersistorMaster(POIPersistorMaster* master)
{
    m_poiPersistorMaster = master;
}

void MultiSuggestManagerBase::setTextSearches(const QList<std::shared_ptr<MenuItem>>& items)
{
    // The first list given, even an empty one, is what submits and tapped rows go back to; the
    // flag is needed because an empty list could not mark itself as set.
    if (!m_hasInitialTextSearches) {
        m_hasInitialTextSearches = true;
        m_initialTextSearches = items;
    }
    m_textSearches = items;
    MultiSuggestManagerEvent changed(MultiSuggestManagerEvent::ON_TEXT_SEARCHES_CHANGE);
    dispatchEvent(changed);
    if (m_mainResultController)
        m_mainResultController->setTextSearches(asTextSearches(items));
}

int MultiSuggestManagerBase::nbTextSearchBeforeAutoSubmit() const
{
    return m_textTaken ? int(m_awaited.size()) : -1;
}

void MultiSuggestManagerBase::takeText(const QString& text)
{
    m_latestResultSet.clear();
    m_latestSearch = text;
    m_textTaken = true;
    // Whatever follows, the chain of an earlier text is over.
    ++m_proxSearchesSearchProcess.generation;
    m_proxSearchesSearchProcess.list.clear();
    // Clears the list shown. The reset argument keeps a pending submit from running here, where
    // the awaited set may be empty although nothing has been asked for the new text yet.
    addResults({}, true);
    // One letter, such as "p", only clears the list; asking starts with "pa".
    if (text.isNull() || text.size() < MIN_TEXT_LENGTH)
        return;
    m_awaited.clear();
    if (!RequestManager::IS_ONLINE) {
        startOfflineChain(text);
        return;
    }
    // The awaited set is complete before the first event goes out. With two toggled searches, the
    // first one cached, its block can be added during its own dispatch; a set filled on the way
    // would then be empty and run a pending submit without the second block.
    QList<MenuItemPtr> toggled;
    for (const MenuItemPtr& search : std::as_const(m_textSearches)) {
        if (search && search->toggled()) {
            toggled << search;
            m_awaited.insert(search->label());
        }
    }
    for (const MenuItemPtr& search : std::as_const(toggled)) {
        MultiSuggestManagerEvent ask(MultiSuggestManagerEvent::GET_TEXT_SEARCH_RESULTS, search->label(), text,
                                     filterNameOf(search));
        dispatchEvent(ask);
    }
}

void MultiSuggestManagerBase::onGetTextSearchResults(Event& event)
{
    auto& ask = static_cast<MultiSuggestManagerEvent&>(event);
    if (m_multiSuggestCacheManager) {
        const auto& cache = m_multiSuggestCacheManager->cache();
        const auto cached = cache.constFind(MultiSuggestCacheManager::getCacheId(ask.searchName, ask.searchText));
        // A cached empty block is a hit too: the answer held no value, and the search is not asked
        // again for this text.
        if (cached != cache.constEnd()) {
            addIfAwaited(ask.searchName, ask.searchText, *cached);
            return;
        }
    }
    sendSuggestRequest(ask.searchName, ask.searchText, ask.searchFilterName);
}

void MultiSuggestManagerBase::sendSuggestRequest(const QString& searchName, const QString& text,
                                                 const QString& filterName)
{
    const QString command = FormatterFactory::getInstance()->createSuggestCommand(
        filterName, searchName, OrvikFunctionType::SEARCH, {{filterName, text}});
    QPointer<MultiSuggestManagerBase> self(this);
    // Name and text travel with the request because m_latestSearch may have changed when the
    // answer comes; onSuggestAnswer() reads them back by position, name first.
    RequestManager::getInstance()->sendRequest(
        command,
        [self](const XmlAnswer& answer, const QVariantList& params) {
            if (self)
                self->onSuggestAnswer(answer, params);
        },
        QVariantList{searchName, text}, true, false);
}

void MultiSuggestManagerBase::onSuggestAnswer(const XmlAnswer& answer, const QVariantList& params)
{
    const QString searchName = params.value(0).toString();
    const QString text = params.value(1).toString();
    // At any depth, in document order, without recursion: the answer may nest deeply.
    const QList<pugi::xml_node> values = XMLUtils::descendants(answer.root().parent(), "VALEUR");
    // Without values an empty block, with no header, is cached and added. Adding it still matters:
    // it takes the search out of the awaited set and so lets a pending submit run.
    if (values.isEmpty()) {
        if (m_multiSuggestCacheManager)
            m_multiSuggestCacheManager->cache().insert(MultiSuggestCacheManager::getCacheId(searchName, text), {});
        addIfAwaited(searchName, text, {});
        return;
    }
    Rows rows;
    for (const pugi::xml_node& node : std::as_const(values)) {
        const QString value = SearchResultModel::textContent(node);
        // If every node is skipped, the block still gets its header from onResults().
        if (value.isEmpty())
            continue;
        rows << MultiSuggestResult::suggestion(searchName, value, QString::fromUtf8(node.attribute("display").value()),
                                               text);
    }
    onResults(searchName, rows, text);
}

void MultiSuggestManagerBase::onResults(const QString& searchName, const Rows& rows, const QString& text)
{
    Rows block{MultiSuggestResult::header(searchName)};
    block.append(rows);
    // Cached first, because adding the last awaited block can run a pending submit at once, and
    // that submit takes its values from the cache. An answer to an outdated text is cached as
    // well, ready for when that text is typed again.
    if (m_multiSuggestCacheManager)
        m_multiSuggestCacheManager->cache().insert(MultiSuggestCacheManager::getCacheId(searchName, text), block);
    addIfAwaited(searchName, text, block);
}

// The text is compared before the name is removed: if "pa" was asked and "par" typed since, the
// late answer for "pa" stops at the first test and the search stays awaited for "par". Removing
// the name ahead of addResults() lets the last block find the set empty.
void MultiSuggestManagerBase::addIfAwaited(const QString& searchName, const QString& text, const Rows& block)
{
    // The same text typed again before its answer came asks twice: the block
    // shows once.
    if (text != m_latestSearch || !m_awaited.remove(searchName))
        return;
    addResults(block);
}

void MultiSuggestManagerBase::addResults(const Rows& rows, bool reset)
{
    m_latestResultSet.append(rows);
    if (!reset && m_hasUserSubmittedBeforeSuggestionResults && m_awaited.isEmpty()) {
        DebugLogger::info(PENDING_SEARCH_LOG, this, QStringLiteral("addResults"));
        onRetrieveCurrentSearchResult();
        // Cleared after the rerun, because retrieveSearchResults() may raise the flag again; one
        // pending submit thus reruns once.
        m_hasUserSubmittedBeforeSuggestionResults = false;
    }
    showResults(rows);
}

void MultiSuggestManagerBase::restoreInitialTextSearches()
{
    setTextSearches(m_initialTextSearches);
}

void MultiSuggestManagerBase::submit(const QString& text)
{
    if (text.isEmpty())
        return;
    // Puts the initial searches back here and in the results controller before
    // retrieveSearchResults() goes through the toggled ones.
    restoreInitialTextSearches();
    retrieveSearchResults(text);
}

void MultiSuggestManagerBase::retrieveSearchResults(const QString& text, int firstIndex, int lastIndex)
{
    const QString method = QStringLiteral("retrieveSearchResults");
    DebugLogger::info(QStringLiteral("Lancement de la recherche sur: ") + text + QStringLiteral(" entre l'index ")
                          + QString::number(firstIndex) + QStringLiteral(" et ") + QString::number(lastIndex),
                      this, method);
    if (text.size() < MIN_TEXT_LENGTH)
        return;
    // Both bounds count: the defaults 0 and 99 give 99 - 0 + 1 = 100.
    DebugLogger::info(QStringLiteral("On est à la recherche de ") + QString::number(lastIndex - firstIndex + 1)
                          + QStringLiteral(" résultats"),
                      this, method);
    if (!RequestManager::IS_ONLINE)
        return;
    m_hasUserSubmittedBeforeSuggestionResults = false;
    Rows gathered;
    // What is cached goes to the controller now, and a missing block marks the submit as pending.
    // With A cached and B still awaited, A's rows are passed on at once; when B's block empties
    // the awaited set, addResults() submits again and finds both.
    for (const MenuItemPtr& search : std::as_const(m_textSearches)) {
        if (!search || !search->toggled())
            continue;
        const auto* cache = m_multiSuggestCacheManager ? &m_multiSuggestCacheManager->cache() : nullptr;
        const QString key = MultiSuggestCacheManager::getCacheId(search->label(), text);
        if (cache && cache->contains(key)) {
            gathered.append(cache->value(key));
        } else {
            m_hasUserSubmittedBeforeSuggestionResults = true;
            DebugLogger::info(NO_SUGGESTION_LOG + text, this, method);
        }
    }
    if (m_mainResultController)
        m_mainResultController->getSearchResultForMultiSuggestResults(gathered, false);
}

void MultiSuggestManagerBase::retrieveSearchResultsForSuggestion(const MultiSuggestResult& entry)
{
    restoreInitialTextSearches();
    if (m_mainResultController)
        m_mainResultController->getSearchResultForMultiSuggestResults({entry}, true);
}

void MultiSuggestManagerBase::startOfflineChain(const QString& text)
{
    IProxSearchModel* model = m_proxSearchModel ? m_proxSearchModel() : nullptr;
    MenuItemList list = model ? POIView::removeHierarchy(model->proxMenuItems()) : MenuItemList();
    // An empty list of names restricts nothing; otherwise only entries with a listed label stay,
    // in the model's order.
    const QStringList& names = CapabilitiesConfig::offlinePOISearchNamesStatic;
    if (!names.isEmpty()) {
        MenuItemList kept;
        for (const MenuItemPtr& entry : std::as_const(list)) {
            if (names.contains(entry->label()))
                kept << entry;
        }
        list = kept;
    }
    m_proxSearchesSearchProcess.list = list;
    m_proxSearchesSearchProcess.query = text;
    m_proxSearchesSearchProcess.idx = 0;
    askNextProxSearch();
}

void MultiSuggestManagerBase::askNextProxSearch()
{
    ProxSearchesSearchProcess& chain = m_proxSearchesSearchProcess;
    if (chain.idx >= chain.list.size())
        return;
    if (!m_poiPersistorMaster) {
        DebugLogger::error(QStringLiteral("Aucun accès aux points d'intérêt enregistrés"), this,
                           QStringLiteral("askNextProxSearch"));
        return;
    }
    // The index moves on before the call, so that the callback, even one run inside
    // getSuggestions(), asks for the next entry and not for this one again.
    const QString searchName = chain.list.at(chain.idx++)->label();
    const int generation = chain.generation;
    QPointer<MultiSuggestManagerBase> self(this);
    m_poiPersistorMaster->getSuggestions(searchName, chain.query,
                                         [self, generation, searchName](const std::optional<SQLResult>& rows) {
                                             if (self)
                                                 self->onProxSearchSuggestions(generation, searchName, rows);
                                         });
}

void MultiSuggestManagerBase::onProxSearchSuggestions(int generation, const QString& searchName,
                                                      const std::optional<SQLResult>& rows)
{
    // takeText() has raised the number since: the old chain ends here, as it asks for no further
    // search.
    if (generation != m_proxSearchesSearchProcess.generation)
        return;
    // A missing or empty result adds no block, not even a header, but the chain still goes on to
    // the next search.
    if (rows && !rows->data.isEmpty()) {
        Rows block{MultiSuggestResult::header(searchName)};
        for (const QVariantMap& row : rows->data) {
            MultiSuggestResult entry;
            entry.srm = POIPersistor::modelFromRow(row);
            entry.searchName = searchName;
            entry.setDisplay(entry.srm->display1());
            entry.display2 = entry.srm->display2();
            entry.value = entry.srm->name();
            entry.searchedText = QString("");
            block << entry;
        }
        // Added directly: takeText() left the awaited set empty, so addIfAwaited() would drop the
        // block.
        addResults(block);
    }
    askNextProxSearch();
}
