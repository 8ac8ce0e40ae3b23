#pragma once

#include "search/search/ProxSearchManagerBase.h"
#include "storage/stores/IIconLabelSource.h"
#include "storage/stores/IPersistorProxSearchManager.h"

#include <QPointer>

class EventDispatcher;
class ModifGeomPersistorManager;
class POIPersistorMaster;
class SearchResultModel;

// The proximity searches of the application: results come from the local
// point-of-interest stores when working offline and for the selection layers,
// online results are written to those stores, and stored results whose object
// has a pending edit are drawn highlighted.
class ProxSearchManager : public ProxSearchManagerBase, public IPersistorProxSearchManager, public IIconLabelSource {
    Q_OBJECT
public:
    // After a reset that asks again.
    static constexpr int RESET_REFRESH_DELAY_MS = 2000;
    static inline const QString EDITION_STORE_NOT_READY_LOG = QStringLiteral("ModifGeomEditionPersistor non initialisé");

    explicit ProxSearchManager(QObject* parent = nullptr);
    ~ProxSearchManager() override;

    // Applies a switch the screen already made on the entry.
    void onPOISelection(const std::shared_ptr<MenuItem>& item, bool toggled);
    // Forgets what was received and empties every marker set but the device
    // position; with `refresh`, asks again a little later.
    void reset(bool refresh = false) override;
    // Highlights (or not) the marker of a result in its search's set.
    void setMarkerAsHighlighted(const SearchResultModel& result, bool highlighted, bool refresh = false) override;

    void getProxSearchResultsForSearchName(const QString& name, bool canBeCancelled = true) override;
    void launchToggledSelectionProxSearch() override;
    void addFakeProxSearch(const QString& searchName) override;
    // The search whose icon it is, for the icon cache.
    QString labelForIconPath(const QString& iconPath) const override;

    // A validated geometry edit resets the searches; `source` dispatches its events.
    void setModifGeomManager(EventDispatcher* source);
    POIPersistorMaster* poiPersistorMaster() const;
    void setPoiPersistorMaster(POIPersistorMaster* master);
    // Where the pending edits are read for the highlight; not owned, outlives the manager.
    void setModifGeomPersistorManager(ModifGeomPersistorManager* manager) { m_modifGeomPersistorManager = manager; }

    // Tests shorten the delay of a refreshing reset.
    void setResetRefreshDelay(int ms) { m_resetRefreshDelay = ms; }

protected:
    void onGetProxSearchResults(ProxSearchManagerEvent& event) override;
    void storeResults(const SearchResults& results, const QString& searchName) override;

private:
    void readStore(const QString& searchName);
    void highlightPendingEdits(const std::shared_ptr<SearchResults>& results, const QString& searchName);

    QPointer<POIPersistorMaster> m_poiPersistorMaster;
    ModifGeomPersistorManager* m_modifGeomPersistorManager = nullptr;
    EventDispatcher* m_modifGeomSource = nullptr;
    QPointer<QObject> m_modifGeomOwner;
    int m_resetRefreshDelay = RESET_REFRESH_DELAY_MS;
};
