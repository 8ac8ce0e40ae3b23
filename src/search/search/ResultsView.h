#pragma once

#include "app/shell/View.h"
#include "protocol/events/EventDispatcher.h"
#include "protocol/model/SearchResultModel.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class BackButton;
class ClickableDecoratorEvent;
class IGeolocationManager;
class ItemList;
class MainResultsController;
class NavigationEvent;
class QPushButton;
class TextSearch;

// The results of a search to choose from, nearest first when the device
// position is known. One result or all of them go to the map; the previous
// and next buttons step through the searches that gave values. While shown,
// the screen takes the requests for a results screen over itself.
class ResultsView : public View {
    Q_OBJECT
public:
    static inline const QString NO_SEARCH_LOG = QStringLiteral("Aucune recherche récupérée");
    // Above the application object's routing of screens.
    static constexpr int GO_TO_VIEW_PRIORITY = 3;

    // What the screen works with, taken from the application object.
    struct Services {
        MainResultsController* mainResultsController = nullptr;
        IGeolocationManager* geolocationManager = nullptr;
        // Where the screen requests are dispatched.
        EventDispatcher* navigator = nullptr;
    };

    explicit ResultsView(Services services, QWidget* parent = nullptr);
    ~ResultsView() override;

    // New rows: sorted by distance from the latest position when there is one.
    void setSrms(const QList<SearchResultModelPtr>& results);
    void goToPrevSearch();
    void goToNextSearch();
    // Every row to the map.
    void onMapClick();
    // One row to the map.
    void onSelectResult(const SearchResultModelPtr& result);

    const QList<SearchResultModelPtr>& dp() const { return m_dp; }
    const QList<std::shared_ptr<TextSearch>>& textSearches() const { return m_textSearches; }
    int textSearchIdx() const { return m_textSearchIdx; }
    const std::shared_ptr<TextSearch>& currentTextSearch() const { return m_currentTextSearch; }

    ItemList* mainList() const { return m_mainList; }
    BackButton* backButton() const { return m_backButton; }
    QPushButton* previousButton() const { return m_previousButton; }
    QPushButton* nextButton() const { return m_nextButton; }
    QPushButton* globeButton() const { return m_globeButton; }

protected:
    void dataChanged() override;
    void activated() override;
    void deactivated() override;

private:
    void initTextSearches();
    void stepTo(int index);
    void updateStepButtons();
    void showRows();
    void onGoToView(NavigationEvent& event);
    void onListClick(ClickableDecoratorEvent& event);

    Services m_services;
    QPointer<MainResultsController> m_controller;
    QList<SearchResultModelPtr> m_dp;
    QList<std::shared_ptr<TextSearch>> m_textSearches;
    int m_textSearchIdx = -1;
    std::shared_ptr<TextSearch> m_currentTextSearch;
    bool m_isInit = false;
    bool m_hasPosition = false;
    ItemList* m_mainList;
    BackButton* m_backButton;
    QPushButton* m_previousButton;
    QPushButton* m_nextButton;
    QPushButton* m_globeButton;
    ListenerId m_goToViewId;
};
