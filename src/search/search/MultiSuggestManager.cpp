/*
 * Ties the suggestion logic to the search field: the view's events bring texts and submits in, and
 * showResults() hands the rows back. The view is reached through liveView(), which gives null once
 * a watched view is destroyed.
 */
#include "search/search/MultiSuggestManager.h"

#include "map/search/ISearchView.h"
#include "map/search/SuggestEvent.h"
#include "protocol/log/DebugLogger.h"

void MultiSuggestManager::setSearchView(ISearchView* view)
{
    if (ISearchView* previous = liveView())
        previous->removeEventListenersOf(this);
    m_searchView = view;
    m_searchViewObject = dynamic_cast<QObject*>(view);
    // Tells a view that never was a QObject from one destroyed since, as the QPointer is null in
    // both cases.
    m_viewIsObject = m_searchViewObject != nullptr;
    if (!view)
        return;
    view->addEventListener(SuggestEvent::ON_GET_SUGGESTIONS, this, &MultiSuggestManager::onGetSuggestions);
    view->addEventListener(SuggestEvent::RETRIEVE_RESULTS, this, &MultiSuggestManager::onRetrieveResults);
}

ISearchView* MultiSuggestManager::liveView() const
{
    // A view that is no QObject cannot be watched; it is trusted to outlive us.
    if (m_viewIsObject && !m_searchViewObject)
        return nullptr;
    return m_searchView;
}

void MultiSuggestManager::onGetSuggestions(Event& event)
{
    takeText(static_cast<SuggestEvent&>(event).text);
}

void MultiSuggestManager::onRetrieveResults(Event&)
{
    onRetrieveCurrentSearchResult();
}

void MultiSuggestManager::onRetrieveCurrentSearchResult()
{
    if (ISearchView* view = liveView())
        submit(view->getEnteredText());
}

void MultiSuggestManager::showResults(const Rows& rows)
{
    ISearchView* view = liveView();
    if (!view) {
        DebugLogger::error(NO_SEARCH_VIEW_LOG, this, QStringLiteral("addResults"));
        return;
    }
    // The new rows are already in the set, so it is empty only when no block has brought a row
    // since the last text.
    if (latestResultSet().isEmpty())
        view->resetSuggestions();
    else
        view->addToDataProvider(rows);
}
