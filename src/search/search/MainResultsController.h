#pragma once

#include "app/ports/FilterableManager.h"
#include "map/search/IMainResultsController.h"
#include "map/search/MultiSuggestResult.h"
#include "protocol/model/SearchResultModel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <memory>
#include <optional>

class EventDispatcher;
class InfoBubbleManagerBase;
class MainResultsControllerEvent;
class MapManager;
class MultiMarkerManager;
class ResultControllerBase;
class TextSearch;

// Turns the values of the suggestions into a server search, reads its answer
// and shows the results: one on the map with its bubble, several on the
// results screen; in both cases as markers of the search layer, with the map
// framed on them. Map queries and proximity-search lists come here too.
class MainResultsController : public FilterableManager, public IMainResultsController {
    Q_OBJECT
public:
    using MultiSuggestResultList = QList<MultiSuggestResult>;

    // The property announced by "propertyChange" when the current search changes.
    static inline const QString CURRENT_TEXT_SEARCH = QStringLiteral("currentTextSearch");
    // One request carries at most this many values.
    static constexpr int MAX_SEARCH_VALUES = 100;
    // Half the side of the square the map moves to for an offline suggestion.
    static constexpr double OFFLINE_EXTENT_HALF_SIDE = 500.0;

    static inline const QString NO_SUGGESTION_VALUES = QStringLiteral("Aucun résultat de suggestion récupéré");
    static inline const QString NO_TEXT_TO_SEARCH = QStringLiteral("Aucun texte envoyé à rechercher");
    static inline const QString TOO_MANY_RESULTS =
        QStringLiteral("Trop de résulats, veuillez faire un filtrage plus fin");
    static inline const QString NO_RESULT_POSITION = QStringLiteral("Impossible de déterminer la position du résultat.");
    // Marker ids join the search name and the object id.
    static inline const QString MARKER_ID_SEPARATOR = QStringLiteral("||");

    explicit MainResultsController(QObject* parent = nullptr);
    ~MainResultsController() override;

    // The searches looked among: the initial text searches, or those of the
    // last map query.
    const TextSearchList& textSearches() const { return m_textSearches; }
    // None leaves no search.
    void setTextSearches(const std::optional<TextSearchList>& searches) override;

    std::shared_ptr<TextSearch> currentTextSearch() const override { return m_currentTextSearch; }
    // Announces a change as "propertyChange".
    void setCurrentTextSearch(const std::shared_ptr<TextSearch>& search) override;

    // The rows of the last submit or tapped suggestion.
    const MultiSuggestResultList& latestMultiSuggestResults() const { return m_latestMultiSuggestResults; }
    // Online: sends the first toggled search that has values among the rows
    // (a tapped row picks its own search first). Offline: only a tapped row
    // acts, showing its stored point.
    void getSearchResultForMultiSuggestResults(const MultiSuggestResultList& rows, bool tapped = false);
    // Makes the search current and shows its stored results, or sends it.
    void onSelectedTextSearch(const std::shared_ptr<TextSearch>& search);
    // The toggled searches that hold results or values among the latest rows.
    TextSearchList getTextSearchWithSuggestions() const;
    // A "Recherche" answer: too many objects opens an error pop-up; otherwise
    // the first search's results are shown (none empties the search markers).
    void parseResults(const pugi::xml_node& answer);
    void sendSearchResultsToMainView(const QList<SearchResultModelPtr>& results);
    // Empties the search and route markers; with results, shows them on the
    // map or the results screen.
    void setSearchResults(const std::optional<QList<SearchResultModelPtr>>& results) override;
    void setSearchResults(const std::optional<QList<SearchResultModelPtr>>& results, bool forceMap);

    // The controller's own answer reader.
    ResultControllerBase& resultController() const { return *m_resultController; }

    MapManager* mapManager() const;
    void setMapManager(MapManager* manager);
    MultiMarkerManager* multiMarkerManager() const;
    void setMultiMarkerManager(MultiMarkerManager* manager);
    InfoBubbleManagerBase* infoBubbleManager() const;
    void setInfoBubbleManager(InfoBubbleManagerBase* manager);
    // Where "goToView" is dispatched.
    EventDispatcher* navigator() const { return m_navigator; }
    void setNavigator(EventDispatcher* navigator) { m_navigator = navigator; }

private:
    // True when the search had values among the latest rows and was sent.
    bool getResultsForSearch(const std::shared_ptr<TextSearch>& search);
    void onGetResults(MainResultsControllerEvent& event);
    void getActualSearchResults(const std::shared_ptr<TextSearch>& search, const QStringList& values,
                                const QString& filterName);
    void showOfflineRow(const MultiSuggestResult& row);
    std::shared_ptr<TextSearch> textSearchNamed(const QString& label) const;
    QStringList valuesFor(const TextSearch& search) const;

    TextSearchList m_textSearches;
    std::shared_ptr<TextSearch> m_currentTextSearch;
    MultiSuggestResultList m_latestMultiSuggestResults;
    std::unique_ptr<ResultControllerBase> m_resultController;
    QPointer<MapManager> m_mapManager;
    QPointer<MultiMarkerManager> m_multiMarkerManager;
    QPointer<InfoBubbleManagerBase> m_infoBubbleManager;
    EventDispatcher* m_navigator = nullptr;
};
