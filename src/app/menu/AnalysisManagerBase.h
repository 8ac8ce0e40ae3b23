#pragma once

#include "app/ports/FilterableManager.h"
#include "app/menu/IAnalysisManager.h"
#include "app/ports/IMapManager.h"
#include "app/menu/MenuItem.h"

#include <QPointer>
#include <QString>

class MenuOrvikEvent;

// Launches thematic analyses on the server for the current extent, reads the
// classes of the analysis last asked for from the legend of the map answers
// and hands them to the extras screen ("onAddChildren"), and removes analyses.
class AnalysisManagerBase : public FilterableManager, public IAnalysisManager {
    Q_OBJECT
public:
    static inline const QString NO_MAP_MANAGER_LOG =
        QStringLiteral("Impossible de lancer l'analyse, aucun MapManager trouvé");
    static inline const QString NO_CALLBACK_LOG =
        QStringLiteral("Aucune callback associée pour le AnalysisManager. Abort");

    explicit AnalysisManagerBase(QObject* parent = nullptr);
    ~AnalysisManagerBase() override;

    IMapManager* mapManager() const { return m_mapManager; }
    // Setting none is ignored.
    void setMapManager(IMapManager* mapManager);

    void launchAnalysis(const QString& name, int type, bool filterMode) override;
    void removeAnalysis(const QString& name) override;
    void fillMenuItemsForItemAnalysisNode(const MenuItemPtr& entry, const pugi::xml_node& layer,
                                          bool withEvent = true) override;
    EventDispatcher* eventSource() override { return this; }

    // The analysis whose classes a map answer is still to bring; null when none.
    const QString& pendingAnalysisName() const { return m_latestAnalysisName; }

private:
    void onAnalysisRequested(MenuOrvikEvent& event);
    void onMapReceived(const pugi::xml_node& legend);

    QPointer<IMapManager> m_mapManager;
    bool m_listensToMapAnswers = false;
    MenuItemPtr m_latestMenuItem;
    QString m_latestAnalysisName;
};
