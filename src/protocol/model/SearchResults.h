#pragma once

#include "protocol/events/EventDispatcher.h"
#include "protocol/model/SearchResultModel.h"

#include <QList>
#include <QString>
#include <QStringList>

// The results of one search in the server's order, with a paged view of them.
// With paging on, the view is recomputed only by a refresh: it then holds the
// results of the current page (PAGE_SIZE per page, pages from 1). Before the
// first refresh, and always with paging off, the view is the whole list.
class SearchResults {
public:
    static constexpr int PAGE_SIZE = 30;
    static inline const QString ALPHAJ_SEPARATOR = QStringLiteral("@");
    static inline const QString CHAMP1_CHAMP2_SEPARATOR = QStringLiteral("@");
    // Dispatched after every refresh of the view.
    static inline const QString COLLECTION_CHANGE = QStringLiteral("collectionChange");
    static inline const QString SEARCH_NAME = QStringLiteral("searchName");
    static inline const QString CONTENT = QStringLiteral("content");

    explicit SearchResults(const QString& searchName = QString(""), bool paging = true);
    SearchResults(const SearchResults&) = delete;
    SearchResults& operator=(const SearchResults&) = delete;

    const QString& searchName() const { return m_searchName; }
    void setSearchName(const QString& searchName);
    // West@south@width@height of all results; "" when the answer gave none.
    const QString& extent() const { return m_extent; }
    void setExtent(const QString& extent) { m_extent = extent; }
    bool paging() const { return m_paging; }

    // The whole list, and a replacement of it (refreshed at once).
    const QList<SearchResultModelPtr>& content() const { return m_all; }
    void setContent(const QList<SearchResultModelPtr>& content);
    // What the view shows.
    QList<SearchResultModelPtr> view() const;
    int viewLength() const { return int(view().size()); }

    int numElements() const { return int(m_all.size()); }
    void addSearchResult(const SearchResultModelPtr& result);
    void addSearchResultWithoutRefresh(const SearchResultModelPtr& result);
    void refreshContent();
    // Only a result shown in the view is removed.
    void removeSearchResult(const SearchResultModelPtr& result);
    // The view's result at that position, or null outside the view.
    SearchResultModelPtr getSearchResultAt(int index) const;
    int getNumPages() const;
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page) { m_currentPage = page; }

    QString alphaJs() const { return rawAlphaJs().join(ALPHAJ_SEPARATOR); }
    QString names() const { return rawNames().join(CHAMP1_CHAMP2_SEPARATOR); }
    QString values() const { return rawValues().join(CHAMP1_CHAMP2_SEPARATOR); }
    QStringList rawAlphaJs() const;
    QStringList rawNames() const;
    QStringList rawValues() const;

    EventDispatcher& events() { return m_events; }
    ListenerId addEventListener(const QString& type, EventListener listener, int priority = 0)
    {
        return m_events.addEventListener(type, std::move(listener), priority);
    }
    void removeEventListener(const QString& type, const ListenerId& id) { m_events.removeEventListener(type, id); }
    bool hasEventListener(const QString& type) const { return m_events.hasEventListener(type); }
    bool dispatchEvent(Event& event) { return m_events.dispatchEvent(event); }

private:
    EventDispatcher m_events;
    QString m_searchName;
    QString m_extent = QString("");
    bool m_paging;
    QList<SearchResultModelPtr> m_all;
    QList<SearchResultModelPtr> m_page;
    bool m_refreshed = false;
    int m_currentPage = 1;
};
