#pragma once

#include "search/search/MultiSuggestManagerBase.h"

#include <QPointer>

class ISearchView;

// The suggestion manager of the map screen's search field: takes the texts
// and submits that the field dispatches and fills its list.
class MultiSuggestManager : public MultiSuggestManagerBase {
    Q_OBJECT
public:
    static inline const QString NO_SEARCH_VIEW_LOG = QStringLiteral("Impossible de determiner la SearchView");

    using MultiSuggestManagerBase::MultiSuggestManagerBase;

    // Replaces the field of an earlier map screen.
    void setSearchView(ISearchView* view) override;
    ISearchView* searchView() const { return m_searchView; }

    // The submit of the text now in the field.
    void onRetrieveCurrentSearchResult() override;

protected:
    void showResults(const Rows& rows) override;

private:
    void onGetSuggestions(Event& event);
    void onRetrieveResults(Event& event);
    // The view while it lives: a map screen can go before the manager.
    ISearchView* liveView() const;

    ISearchView* m_searchView = nullptr;
    QPointer<QObject> m_searchViewObject;
    bool m_viewIsObject = false;
};
