#pragma once

#include "app/ports/ILegendManager.h"
#include "app/ports/IMapManager.h"
#include "map/legend/LegendEvent.h"

#include <QPointer>
#include <QString>

class IAnalysisManager;
class MapContainer;

// Turns a ticked or unticked legend entry into a change on the map: layers the
// client draws are shown or hidden on the map widget, the others are switched
// by the server through a legend update whose answer is a new map image.
class LegendManagerBase : public ILegendManager {
    Q_OBJECT
public:
    static inline const QString NO_ANALYSIS_MANAGER_LOG =
        QStringLiteral("Aucun analysisManager passé, impossible de supprimer l'analyse");
    static inline const QString NO_MAP_MANAGER_LOG =
        QStringLiteral("Aucun mapManager passé, impossible de mettre à jour la légende ");

    explicit LegendManagerBase(QObject* parent = nullptr);

    IMapManager* mapManager() const { return m_mapManager; }
    virtual void setMapManager(IMapManager* mapManager);
    IAnalysisManager* analysisManager() const { return m_analysisManager; }
    // None leaves the one held.
    void setAnalysisManager(IAnalysisManager* analysisManager);
    bool dontGetLegendXMLBack() const { return m_dontGetLegendXMLBack; }
    void setDontGetLegendXMLBack(bool dont) { m_dontGetLegendXMLBack = dont; }

    // Applies the ticked state of the event's entry.
    virtual void onToggleVisibility(LegendEvent& event);
    // Removes the analysis named by the entry's label.
    void onDeleteAnalysis(LegendEvent& event);

    // ILegendManager: a menu toggle becomes a "layer" entry handed to onToggleVisibility.
    void toggleLayerVisibility(const QString& layerType, const QString& label, bool checked) override;
    // Queues "UpdateLegende" (screen locked, not cancelable); the answer is read as a map answer.
    void refreshLegendState(const QString& state) override;
    void loadFromLocal(const QString&) override {}
    void loadSelectionFromLocal(const QString&) override {}
    QStringList loadedSelectionLayers() const override { return {}; }

protected:
    // Shows or hides the map widget's layer of that id; nothing when there is none.
    void updateMapLayerVisibility(const QString& layerId, bool shown);
    MapContainer* mapContainer() const;

private:
    QPointer<IMapManager> m_mapManager;
    IAnalysisManager* m_analysisManager = nullptr;
    bool m_dontGetLegendXMLBack = false;
};
