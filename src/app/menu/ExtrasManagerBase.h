#pragma once

#include "app/ports/ILegendManager.h"
#include "app/ports/IMapManager.h"
#include "app/menu/MenuItem.h"
#include "protocol/events/ManagerBase.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class Event;
class IAnalysisManager;
class MapContainer;
class SyncManagerEvent;

// The extras list: the optional layers, base maps, analyses, statistics and
// geometry edits the functionality tree offers. Sets their start-up state,
// carries out a tapped entry, keeps the layers it loads from the local stores
// up to date while offline, and pushes the layer and analysis state to a new
// server session.
class ExtrasManagerBase : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString SELECTION_DB_PREFIX = QStringLiteral("selection_");
    static inline const QString OFFLINE_UNAVAILABLE_TEXT =
        QStringLiteral("Fonctionnalité non disponible hors connexion");
    static inline const QString FORBIDDEN_TYPE_LOG = QStringLiteral("Type d'item interdit dans les extras: ");
    static inline const QString NO_MAP_MANAGER_LOG = QStringLiteral(
        "Aucun MapManager passé, impossible de récupérer la visibilité au démarrage de la couche");
    static inline const QString NOT_A_MENU_ITEM_LOG = QStringLiteral("Impossible de réaliser le cast en MenuItem");
    static inline const QString NO_LEGEND_MANAGER_LOG =
        QStringLiteral("Aucun LegendManager passé, impossible de changer la visibilité de la couche ");
    static inline const QString NO_ANALYSIS_MANAGER_LOG =
        QStringLiteral("Aucun AnalysisManager passé, impossible de traiter l'analyse ");

    explicit ExtrasManagerBase(QObject* parent = nullptr);
    ~ExtrasManagerBase() override;

    // Adds the accepted entries of one group of the functionality tree.
    void addExtraMenuItems(const MenuItemList& items);
    const MenuItemList& getExtrasItems() const { return m_items; }
    void setExtrasItems(const MenuItemList& items) { m_items = items; }

    // Carries out a tapped entry (extras screen, map menu).
    void onMenuItemSelection(const MenuItemPtr& entry);
    // False while offline, except for the edits and local layers of offline work.
    static bool canCarryOut(const MenuItemPtr& entry);
    void onLayerToggled(const MenuItemPtr& entry, const QString& layerType);
    void onAnalysisToggled(const MenuItemPtr& entry);
    // Pushes the layers' and analyses' state to a new server session.
    void setCurrentLegendState();
    // Creates the local vector layer of an entry, unless the map has it.
    void addLocalDrawLayer(const MenuItemPtr& entry);

    bool canDisplayStats() const { return m_canDisplayStats; }
    void setCanDisplayStats(bool can) { m_canDisplayStats = can; }
    bool canDisplayModGeoms() const { return m_canDisplayModGeoms; }
    void setCanDisplayModGeoms(bool can) { m_canDisplayModGeoms = can; }

    IMapManager* mapManager() const { return m_mapManager; }
    // Listens for the map being built.
    void setMapManager(IMapManager* mapManager);
    IAnalysisManager* analysisManager() const { return m_analysisManager; }
    void setAnalysisManager(IAnalysisManager* analysisManager) { m_analysisManager = analysisManager; }
    ILegendManager* legendManager() const { return m_legendManager; }
    void setLegendManager(ILegendManager* legendManager) { m_legendManager = legendManager; }

    // Ids of the vector layers this manager made for local layer data.
    const QStringList& localLayerIds() const { return m_localLayerIds; }

    // The online state and work mode gate for the entries, shared with the extras screen.
    static bool isOffline();
    static bool isOfflineWork();

private:
    bool isVisibleAtStartup(const QString& label) const;
    void fillAnalysisClasses(const MenuItemPtr& entry);
    void onMapBuilt(Event& event);
    void onExtentChanged(Event& event);
    void onMultiTouchEnd(Event& event);
    void refreshLocalLayers(bool force);
    void onNetworkChange(SyncManagerEvent& event);
    void loadLegendStateFromLocal();
    MapContainer* mapContainer() const;
    bool mapHasLayer(const QString& id) const;

    MenuItemList m_items;
    bool m_canDisplayStats = false;
    bool m_canDisplayModGeoms = true;
    QStringList m_localLayerIds;
    QPointer<IMapManager> m_mapManager;
    IAnalysisManager* m_analysisManager = nullptr;
    QPointer<ILegendManager> m_legendManager;
    QPointer<MapContainer> m_listenedMap;
};
