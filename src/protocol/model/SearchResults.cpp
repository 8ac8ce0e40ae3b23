#include "protocol/model/SearchResults.h"

#include "protocol/events/PropertyChangeEvent.h"

#include <QVariant>

SearchResults::SearchResults(const QString& searchName, bool paging)
    : m_searchName(searchName), m_paging(paging)
{
}

void SearchResults::setSearchName(const QString& searchName)
{
    if (m_searchName.isNull() == searchName.isNull() && m_searchName == searchName)
        return;
    const QString old = m_searchName;
    m_searchName = searchName;
    PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, SEARCH_NAME, old, searchName);
    m_events.dispatchEvent(event);
}

void SearchResults::setContent(const QList<SearchResultModelPtr>& content)
{
    m_all.clear();
    for (const SearchResultModelPtr& r : content) {
        if (r)
            m_all.append(r);
    }
    PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, CONTENT, QVariant(), QVariant());
    m_events.dispatchEvent(event);
    refreshContent();
}

QList<SearchResultModelPtr> SearchResults::view() const
{
    return m_paging && m_refreshed ? m_page : m_all;
}

void SearchResults::addSearchResult(const SearchResultModelPtr& result)
{
    if (result)
        m_all.append(result);
    refreshContent();
}

void SearchResults::addSearchResultWithoutRefresh(const SearchResultModelPtr& result)
{
    if (result)
        m_all.append(result);
}

void SearchResults::refreshContent()
{
    m_refreshed = true;
    if (m_paging) {
        m_page.clear();
        const qint64 from = qint64(PAGE_SIZE) * (qint64(m_currentPage) - 1);
        const qint64 to = qint64(PAGE_SIZE) * qint64(m_currentPage);
        for (qint64 i = qMax<qint64>(0, from); i < to && i < m_all.size(); ++i)
            m_page.append(m_all.at(i));
    }
    Event event(COLLECTION_CHANGE);
    m_events.dispatchEvent(event);
}

void SearchResults::removeSearchResult(const SearchResultModelPtr& result)
{
    if (!result || !view().contains(result))
        return;
    m_all.removeOne(result);
    refreshContent();
}

SearchResultModelPtr SearchResults::getSearchResultAt(int index) const
{
    const QList<SearchResultModelPtr> shown = view();
    return index >= 0 && index < shown.size() ? shown.at(index) : nullptr;
}

int SearchResults::getNumPages() const
{
    return int((m_all.size() + PAGE_SIZE - 1) / PAGE_SIZE);
}

QStringList SearchResults::rawAlphaJs() const
{
    QStringList out;
    for (const SearchResultModelPtr& r : m_all)
        out.append(r->champGeo());
    return out;
}

QStringList SearchResults::rawNames() const
{
    QStringList out;
    for (const SearchResultModelPtr& r : m_all)
        out.append(r->name());
    return out;
}

QStringList SearchResults::rawValues() const
{
    QStringList out;
    for (const SearchResultModelPtr& r : m_all)
        out.append(r->value());
    return out;
}
