/*
 * Turns suggestion rows into a search request and its answer into markers, a view change and a map
 * position. Online, the rows are stored, one search is chosen, and a GET_RESULTS event that the
 * controller dispatches to itself leads to the request; the answer comes back later through
 * parseResults. Offline rows and results already held by a search skip the request. These paths
 * meet in setSearchResults, which also reads the stored rows and the current search, so both must
 * be set before it runs.
 */
#include "search/search/MainResultsController.h"

#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/menu/TextSearch.h"
#include "map/bubbles/InfoBubbleManagerBase.h"
#include "map/build/MapManager.h"
#include "map/markers/MarkerModel.h"
#include "map/markers/MultiMarkerManager.h"
#include "mapcore/geo/MapExtent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/events/PropertyChangeEvent.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/net/XmlAnswer.h"
#include "search/search/MainResultsControllerEvent.h"
#include "search/search/ResultControllerBase.h"

namespace {

// What a search for the row sends; empty for a header.
QString rowValue(const MultiSuggestResult& row)
{
    return row.enabled ? row.value : QString();
}

// The stored point behind an offline row.
SearchResultModelPtr rowPoint(const MultiSuggestResult& row)
{
    return row.srm;
}

}

MainResultsController::MainResultsController(QObject* parent)
    : FilterableManager(parent), m_resultController(std::make_unique<ResultControllerBase>())
{
    // The controller handles its own event: getResultsForSearch only dispatches GET_RESULTS, and
    // the request is sent from this listener.
    addEventListener(MainResultsControllerEvent::GET_RESULTS, this, &MainResultsController::onGetResults);
}

MainResultsController::~MainResultsController() = default;

MapManager* MainResultsController::mapManager() const
{
    return m_mapManager;
}

void MainResultsController::setMapManager(MapManager* manager)
{
    m_mapManager = manager;
}

MultiMarkerManager* MainResultsController::multiMarkerManager() const
{
    return m_multiMarkerManager;
}

void MainResultsController::setMultiMarkerManager(MultiMarkerManager* manager)
{
    m_multiMarkerManager = manager;
}

InfoBubbleManagerBase* MainResultsController::infoBubbleManager() const
{
    return m_infoBubbleManager;
}

void MainResultsController::setInfoBubbleManager(InfoBubbleManagerBase* manager)
{
    m_infoBubbleManager = manager;
}

void MainResultsController::setTextSearches(const std::optional<TextSearchList>& searches)
{
    // No list counts as an empty one; a tapped row then matches no search and nothing is sent
    // online.
    m_textSearches = searches.value_or(TextSearchList{});
}

void MainResultsController::setCurrentTextSearch(const std::shared_ptr<TextSearch>& search)
{
    if (search == m_currentTextSearch)
        return;
    // The old value is taken before the assignment because the event carries both. Setting the
    // same search again returns above and notifies nobody.
    const QVariant old = QVariant::fromValue(m_currentTextSearch);
    m_currentTextSearch = search;
    PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, CURRENT_TEXT_SEARCH, old,
                              QVariant::fromValue(search));
    dispatchEvent(event);
}

void MainResultsController::getSearchResultForMultiSuggestResults(const MultiSuggestResultList& rows, bool tapped)
{
    // Stored before any branch, since valuesFor and getResultsForSearch read the rows from here,
    // and the choice between map and list depends on them later.
    m_latestMultiSuggestResults = rows;
    if (!RequestManager::IS_ONLINE) {
        if (tapped && !rows.isEmpty())
            showOfflineRow(rows.first());
        return;
    }
    if (tapped && !rows.isEmpty()) {
        const std::shared_ptr<TextSearch> search = textSearchNamed(rows.first().searchName);
        // A row of a search the controller does not know sends nothing.
        if (!search)
            return;
        // With a single configured search there is nothing to choose between, so it is run
        // directly, without the toggled test of the loop below.
        if (m_textSearches.size() <= 1)
            return onSelectedTextSearch(search);
        setCurrentTextSearch(search);
    }
    // At most one search is sent: the first toggled one that has usable rows. A search without
    // rows returns false and the loop tries the next.
    for (const std::shared_ptr<TextSearch>& search : m_textSearches) {
        if (search && search->toggled() && getResultsForSearch(search)) {
            setCurrentTextSearch(search);
            return;
        }
    }
}

void MainResultsController::showOfflineRow(const MultiSuggestResult& row)
{
    const SearchResultModelPtr point = rowPoint(row);
    if (!point) {
        DebugLogger::warn(QStringLiteral("Suggestion hors ligne sans point enregistré"), this,
                          QStringLiteral("getSearchResultForMultiSuggestResults"));
        return;
    }
    if (m_mapManager) {
        const double x = point->centerX();
        const double y = point->centerY();
        // The arguments are the upper and lower y, then the upper and lower x. With a half side h,
        // a point at x 100 and y 200 gives 200 + h, 200 - h, 100 + h, 100 - h: a square centred on
        // the point.
        m_mapManager->setExtent(MapExtent(y + OFFLINE_EXTENT_HALF_SIDE, y - OFFLINE_EXTENT_HALF_SIDE,
                                          x + OFFLINE_EXTENT_HALF_SIDE, x - OFFLINE_EXTENT_HALF_SIDE));
    }
    sendSearchResultsToMainView({point});
}

void MainResultsController::onSelectedTextSearch(const std::shared_ptr<TextSearch>& search)
{
    if (!search)
        return;
    setCurrentTextSearch(search);
    // Results that the search already holds are shown again without a request. Entries that are
    // not a result model, or hold a null one, are left out.
    if (!search->results().isEmpty()) {
        QList<SearchResultModelPtr> results;
        for (const QVariant& result : search->results())
            if (const auto model = result.value<SearchResultModelPtr>())
                results << model;
        sendSearchResultsToMainView(results);
        return;
    }
    getResultsForSearch(search);
}

MainResultsController::TextSearchList MainResultsController::getTextSearchWithSuggestions() const
{
    TextSearchList found;
    // A search counts when it is toggled and has either results of its own or a usable row in the
    // latest suggestions. setSearchResults uses the number found to choose the view.
    for (const std::shared_ptr<TextSearch>& search : m_textSearches)
        if (search && search->toggled() && (!search->results().isEmpty() || !valuesFor(*search).isEmpty()))
            found << search;
    return found;
}

QStringList MainResultsController::valuesFor(const TextSearch& search) const
{
    QStringList values;
    for (const MultiSuggestResult& row : m_latestMultiSuggestResults) {
        const QString value = rowValue(row);
        // Rows belong to a search by name: searchName must equal its label. Header rows have an
        // empty value and drop out here.
        if (row.searchName == search.label() && !value.isEmpty())
            values << value;
    }
    return values;
}

std::shared_ptr<TextSearch> MainResultsController::textSearchNamed(const QString& label) const
{
    for (const std::shared_ptr<TextSearch>& search : m_textSearches)
        if (search && search->label() == label)
            return search;
    return nullptr;
}

bool MainResultsController::getResultsForSearch(const std::shared_ptr<TextSearch>& search)
{
    // The search must not be null; both callers check it first. The whole rows are collected, not
    // just their values, because the event carries rows.
    MultiSuggestResultList rows;
    for (const MultiSuggestResult& row : m_latestMultiSuggestResults)
        if (row.searchName == search->label() && !rowValue(row).isEmpty())
            rows << row;
    if (rows.isEmpty()) {
        DebugLogger::error(NO_SUGGESTION_VALUES, this, QStringLiteral("getResultsForSearch"));
        return false;
    }
    // Only the first MAX_SEARCH_VALUES rows go out, in suggestion order; the others are dropped
    // without a message.
    MainResultsControllerEvent event(MainResultsControllerEvent::GET_RESULTS, search, rows.mid(0, MAX_SEARCH_VALUES),
                                     search->filterName());
    dispatchEvent(event);
    return true;
}

void MainResultsController::onGetResults(MainResultsControllerEvent& event)
{
    QStringList values;
    for (const MultiSuggestResult& row : event.msrs())
        values << rowValue(row);
    getActualSearchResults(event.textSearch(), values, event.filterName());
}

void MainResultsController::getActualSearchResults(const std::shared_ptr<TextSearch>& search,
                                                   const QStringList& values, const QString& filterName)
{
    if (!search || values.isEmpty()) {
        DebugLogger::error(NO_TEXT_TO_SEARCH, this, QStringLiteral("getActualSearchResults"));
        return;
    }
    // Each value is paired with the same filter name: values A and B under filter F give (F, A)
    // and (F, B).
    IFormatterFactory::Pairs pairs;
    for (const QString& value : values)
        pairs.append({filterName, value});
    DebugLogger::info(QStringLiteral("Envoi de la recherche: ") + search->label() + QStringLiteral(" pour ")
                          + values.join(QStringLiteral(", ")),
                      this, QStringLiteral("getActualSearchResults"));
    const QString command = FormatterFactory::getInstance()->createSearchCommand(search->label(), QString(), false,
                                                                                 false, false, QString(), pairs);
    // The answer may arrive after the controller is destroyed; the guarded pointer is then null
    // and the answer is ignored.
    QPointer<MainResultsController> self(this);
    RequestManager::getInstance()->sendRequest(command, [self](const XmlAnswer& answer) {
        if (self)
            self->parseResults(answer.root());
    });
}

void MainResultsController::parseResults(const pugi::xml_node& answer)
{
    // Tested before anything is changed: after this alert the previous markers and the current
    // view stay as they were.
    if (ResultControllerBase::isTooMany(answer)) {
        VyAlert::error(TOO_MANY_RESULTS);
        return;
    }
    if (ResultControllerBase::holdsNoObject(answer))
        return setSearchResults(std::nullopt);
    // The same result controller serves each answer, so it is cleared before loading. Only the
    // first list it yields is shown.
    m_resultController->clear();
    m_resultController->loadResults(answer);
    const auto lists = m_resultController->searchResults();
    if (lists.isEmpty() || !lists.first())
        return setSearchResults(std::nullopt);
    sendSearchResultsToMainView(lists.first()->content());
}

void MainResultsController::sendSearchResultsToMainView(const QList<SearchResultModelPtr>& results)
{
    DebugLogger::info(QStringLiteral("Envoi de ") + QString::number(results.size())
                          + QStringLiteral(" vers la vue des résultats"),
                      this, QStringLiteral("sendSearchResultsToMainView"));
    setSearchResults(results);
}

void MainResultsController::setSearchResults(const std::optional<QList<SearchResultModelPtr>>& results)
{
    setSearchResults(results, false);
}

void MainResultsController::setSearchResults(const std::optional<QList<SearchResultModelPtr>>& results, bool forceMap)
{
    // Search and route markers are both emptied first, even when there are no results to show.
    if (m_multiMarkerManager) {
        m_multiMarkerManager->emptyMarkerManager(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID);
        m_multiMarkerManager->emptyMarkerManager(MultiMarkerManager::ITINERAIRE_MARKER_MANAGER_ID);
    }
    // No value and an empty list differ: no value ends here and leaves the view alone, while an
    // empty list still navigates, to the results view unless the map is forced.
    if (!results)
        return;
    // One result goes straight to the map only if fewer than two searches have something to offer.
    // With one result and two such searches, the list opens so that the user can still reach the
    // other.
    const bool toMap = forceMap || (results->size() == 1 && getTextSearchWithSuggestions().size() < 2);
    if (m_navigator) {
        NavigationEvent go = toMap ? NavigationEvent(NavigationEvent::GO_TO_VIEW, MobileConstants::MAP_VIEW)
                                   : NavigationEvent(NavigationEvent::GO_TO_VIEW, MobileConstants::RESULTS_VIEW,
                                                     QVariant::fromValue(*results));
        m_navigator->dispatchEvent(go);
    }

    QStringList objectIds;
    bool bubbleOpened = false;
    for (const SearchResultModelPtr& result : *results) {
        if (!result)
            continue;
        // A single result at (0, 0) counts as having no position: the user is told and no marker
        // or centring follows. The navigation above has already been dispatched. In a longer list
        // such a result is treated like the others.
        if (results->size() == 1 && result->centerX() == 0 && result->centerY() == 0) {
            VyAlert::infoLight(NO_RESULT_POSITION);
            return;
        }
        // The id is collected before the marker manager is tested, so the map can be centred even
        // without markers.
        objectIds << result->champGeo();
        if (!m_multiMarkerManager)
            continue;
        // The marker id joins the search name and the object id, so equal object ids from two
        // searches stay distinct.
        const IMarkerPtr marker =
            m_multiMarkerManager->addMarker(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID, MarkerModel(result),
                                            result->nameRech() + MARKER_ID_SEPARATOR + result->champGeo());
        // One bubble at most, on the first marker obtained, and only when the map is the target
        // view.
        if (toMap && marker && !bubbleOpened && m_infoBubbleManager) {
            m_infoBubbleManager->addInfoBubble(marker, false);
            bubbleOpened = true;
        }
    }
    if (m_mapManager && !results->isEmpty()) {
        // The current search names the objects; without one, the first result's own search name is
        // used, or an empty name if that result is null.
        const QString name = m_currentTextSearch ? m_currentTextSearch->label()
                                                 : (results->first() ? results->first()->nameRech() : QString());
        m_mapManager->centerOnAlphaJs(name, objectIds.join(SearchResults::ALPHAJ_SEPARATOR));
    }
    // Refreshed once, after the loop, rather than for each marker added.
    if (m_multiMarkerManager)
        m_multiMarkerManager->refresh(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID);
}
