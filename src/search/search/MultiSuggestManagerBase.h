#pragma once

#include "app/menu/MenuItem.h"
#include "map/search/IMultiSuggestManager.h"
#include "map/search/MultiSuggestResult.h"
#include "protocol/net/XmlAnswer.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class IProxSearchModel;
class MainResultsController;
class MultiSuggestCacheManager;
class MultiSuggestManagerEvent;
class POIPersistorMaster;
class SQLResult;

// The suggestions of the search field: one block per toggled text search and
// typed text, asked from the server and kept in the cache for the run, or,
// offline, read from the stored points of interest of the proximity searches.
// A submit turns the cached values into a text search of the results
// controller; one that comes before every block has arrived runs again once
// they have.
class MultiSuggestManagerBase : public IMultiSuggestManager {
    Q_OBJECT
public:
    using Rows = QList<MultiSuggestResult>;
    // The proximity-search tree whose stores answer offline.
    using ProxSearchModelProvider = std::function<IProxSearchModel*()>;

    static inline const QString PENDING_SEARCH_LOG = QStringLiteral("Lancement de la recherche en attente");
    static inline const QString NO_SUGGESTION_LOG = QStringLiteral("Aucune suggestion n'a été récupérée pour ");
    // Shortest text that is asked for.
    static constexpr int MIN_TEXT_LENGTH = 2;
    static constexpr int FIRST_INDEX = 0;
    static constexpr int LAST_INDEX = 99;

    explicit MultiSuggestManagerBase(QObject* parent = nullptr);
    ~MultiSuggestManagerBase() override;

    // A null cache is ignored.
    void setMultiSuggestCacheManager(MultiSuggestCacheManager* cache);
    MultiSuggestCacheManager* multiSuggestCacheManager() const;
    void setMainResultController(MainResultsController* controller);
    MainResultsController* mainResultController() const;
    void setPOIPersistorMaster(POIPersistorMaster* master);
    void setProxSearchModelProvider(ProxSearchModelProvider provider) { m_proxSearchModel = std::move(provider); }

    void setTextSearches(const QList<std::shared_ptr<MenuItem>>& items) override;
    QList<std::shared_ptr<MenuItem>> textSearches() const override { return m_textSearches; }
    const MenuItemList& initialTextSearches() const { return m_initialTextSearches; }

    // Takes the typed text: empties the list, then asks every toggled search
    // (online) or starts the offline chain.
    void takeText(const QString& text);
    // The submit; the base has no field to read the text from.
    virtual void onRetrieveCurrentSearchResult() {}
    void retrieveSearchResults(const QString& text, int firstIndex = FIRST_INDEX, int lastIndex = LAST_INDEX);
    void retrieveSearchResultsForSuggestion(const MultiSuggestResult& entry) override;
    // Makes, caches and adds the block of one answer.
    void onResults(const QString& searchName, const Rows& rows, const QString& text);

    const QString& latestSearch() const { return m_latestSearch; }
    const Rows& latestResultSet() const { return m_latestResultSet; }
    // -1 before the first text, 0 offline.
    int nbTextSearchBeforeAutoSubmit() const;
    bool hasUserSubmittedBeforeSuggestionResults() const { return m_hasUserSubmittedBeforeSuggestionResults; }

protected:
    // Appends the rows to the latest set, runs a pending submit once nothing
    // is awaited (not for the reset addition), then shows them.
    void addResults(const Rows& rows, bool reset = false);
    virtual void showResults(const Rows& rows) { (void)rows; }
    // The submit of `text`, the text searches restored first.
    void submit(const QString& text);

private:
    struct ProxSearchesSearchProcess {
        MenuItemList list;
        QString query;
        int idx = 0;
        // Answers of an earlier chain are dropped.
        int generation = 0;
    };

    void onGetTextSearchResults(Event& event);
    void sendSuggestRequest(const QString& searchName, const QString& text, const QString& filterName);
    void onSuggestAnswer(const XmlAnswer& answer, const QVariantList& params);
    // Adds the block when it answers the latest text and was still awaited.
    void addIfAwaited(const QString& searchName, const QString& text, const Rows& block);
    void restoreInitialTextSearches();
    void startOfflineChain(const QString& text);
    void askNextProxSearch();
    void onProxSearchSuggestions(int generation, const QString& searchName, const std::optional<SQLResult>& rows);

    MenuItemList m_textSearches;
    MenuItemList m_initialTextSearches;
    bool m_hasInitialTextSearches = false;
    QString m_latestSearch;
    Rows m_latestResultSet;
    bool m_textTaken = false;
    // The toggled searches whose block of the latest text has not been added.
    QSet<QString> m_awaited;
    bool m_hasUserSubmittedBeforeSuggestionResults = false;
    ProxSearchesSearchProcess m_proxSearchesSearchProcess;
    QPointer<MultiSuggestCacheManager> m_multiSuggestCacheManager;
    QPointer<MainResultsController> m_mainResultController;
    QPointer<POIPersistorMaster> m_poiPersistorMaster;
    ProxSearchModelProvider m_proxSearchModel;
};
