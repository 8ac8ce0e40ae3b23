#pragma once

#include "app/ports/IProxSearchManager.h"
#include "map/search/IMapProxSearchManager.h"
#include "mapcore/geo/MapExtent.h"
#include "search/search/ProxSearchModel.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class Event;
class ExtrasManagerBase;
class MapManagerBase;
class MenuItem;
class MultiMarkerManager;
class ProxSearch;
class ProxSearchManagerEvent;
class ResultController;
class SearchResults;
class XmlAnswer;

// Proximity searches: a tree of searches the user switches on and off, each
// shown as one marker set whose id is the search's label. While a search is
// on, every change of the map extent asks the server only for the part of the
// view not answered yet, leaving out the objects already received.
class ProxSearchManagerBase : public IProxSearchManager, public IMapProxSearchManager {
    Q_OBJECT
public:
    // Sent as MAX_RESULTS with every request.
    static constexpr int NB_RESULTS_MAX = 70;
    // Searches of the loaded selection layers, by name; they win over the tree.
    static inline QHash<QString, std::shared_ptr<ProxSearch>> FAKE_PROX_SEARCH;

    static inline const QString NOT_FOUND_LOG =
        QStringLiteral("Impossible de déterminer l'objet ProxSearch correspondant à la recherche: ");
    static inline const QString STARTUP_NOT_FOUND_LOG =
        QStringLiteral("Impossible de trouver la recherche à proximité correspondant à ");
    static inline const QString EMPTY_LABEL_LOG =
        QStringLiteral("Impossible de déterminer le nom de la recherche lié à la recherche de prox.");
    static inline const QString NO_SEARCH_NAME_LOG = QStringLiteral("Impossible de trouver le nom de la recherche");
    static inline const QString RESULTS_LOG = QStringLiteral(" résultats de recherche pour la recherche: ");
    static inline const QString IGNORE_SEPARATOR = QStringLiteral("@");
    static inline const QString MARKER_ID_SEPARATOR = QStringLiteral("||");

    explicit ProxSearchManagerBase(QObject* parent = nullptr);
    ~ProxSearchManagerBase() override;

    ProxSearchModel* model() const override { return m_model; }

    void setProxMenuItems(const QList<std::shared_ptr<MenuItem>>& items) override;
    void addStartupProxSearchName(const QString& name) override;
    const QStringList& startupProxSearchNames() const { return m_startupNames; }
    // Runs the start-up searches once per run.
    void tryLaunchStartupProxSearches();

    // Looks the search up and asks for its results (store or server).
    virtual void getProxSearchResultsForSearchName(const QString& name, bool canBeCancelled = true);

    std::shared_ptr<ProxSearch> getProxSearchByProperty(const QString& value,
                                                        const QString& property = QStringLiteral("label")) override;
    // Depth first over `items` (the tree when none); with `returnParent`, a
    // match below a top entry gives that entry.
    std::shared_ptr<ProxSearch> getProxSearchByProperty(const QString& value, const QString& property,
                                                        const QList<std::shared_ptr<MenuItem>>* items,
                                                        bool returnParent) const;

    void forceRefresh() override;
    virtual void launchToggledSelectionProxSearch();
    void tryToggleProxSearch(const QString& name, bool on) override;
    void applyParentRecursion(const QString& name) override;
    // No list is registered for display: always none.
    std::shared_ptr<MenuItem> getMenuItemInPSLFromSearchName(const QString& name) override;

    MapManagerBase* mapManager() const;
    // A new map manager is followed on its "onExtentChanged".
    void setMapManager(MapManagerBase* manager);
    MultiMarkerManager* multiMarkerManager() const;
    void setMultiMarkerManager(MultiMarkerManager* manager);
    ExtrasManagerBase* extrasManager() const;
    void setExtrasManager(ExtrasManagerBase* manager);

    // Extents answered per search, in arrival order; ids received per search.
    const QHash<QString, QList<MapExtent>>& answeredExtents() const { return m_answeredExtents; }
    const QHash<QString, QStringList>& receivedIds() const { return m_receivedIds; }
    // The ids already received, each followed by "@" ("@" alone without any).
    QString ignoreList(const QString& searchName) const;

protected:
    // Fetches the results of the event's search; the server here.
    virtual void onGetProxSearchResults(ProxSearchManagerEvent& event);
    void sendOnlineRequest(const QString& searchName, bool canBeCancelled);
    void onSearchAnswer(const XmlAnswer& answer, const QVariantList& params);
    // Adds the list's results as markers of the search's set, without redrawing.
    void addResultsAsMarkers(SearchResults& results, const QString& searchName);
    // Writes what the server answered to the store; nothing here.
    virtual void storeResults(const SearchResults& results, const QString& searchName);
    void recordAnsweredExtent(const QString& searchName, const MapExtent& extent);
    void refreshLayer(const QString& searchName);
    // Switches an entry and what hangs below it; `setOwnFlag` false when the
    // caller already switched the entry itself.
    void toggle(const std::shared_ptr<MenuItem>& entry, bool on, bool setOwnFlag);
    void clearCaches();

private:
    void onExtentChanged(Event& event);
    void requestToggled(const QList<std::shared_ptr<MenuItem>>& items);
    // Switches one entry, not its children; false when the switch stops at it.
    bool switchEntry(const std::shared_ptr<MenuItem>& entry, bool on, bool setOwnFlag);
    std::shared_ptr<MenuItem> findEntry(const QString& value, const QString& property,
                                        const QList<std::shared_ptr<MenuItem>>& items, bool returnParent) const;

    ProxSearchModel* m_model = nullptr;
    std::shared_ptr<ResultController> m_resultController;
    QHash<QString, QList<MapExtent>> m_answeredExtents;
    QHash<QString, QStringList> m_receivedIds;
    QStringList m_startupNames;
    bool m_startupLaunched = false;
    QPointer<MapManagerBase> m_mapManager;
    QPointer<MultiMarkerManager> m_multiMarkerManager;
    QPointer<ExtrasManagerBase> m_extrasManager;
};
