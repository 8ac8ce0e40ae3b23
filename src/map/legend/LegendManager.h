#pragma once

#include "map/legend/LegendManagerBase.h"
#include "mapcore/layers/MapTypeOptions.h"

#include <QString>
#include <QStringList>

class BasicVectorLayer;
class Event;
class LayerPersistorManager;
class SelectionLayerPersistorManager;

// The legend manager of the application: local selections, and the server
// layers in the offline work mode, are vector layers filled from the local
// stores; selection layers follow every extent change.
class LegendManager : public LegendManagerBase {
    Q_OBJECT
public:
    static inline const QString SELECTION_LABEL_PREFIX = QStringLiteral("Sélection : ");
    static inline const QString SELECTION_LAYER_PREFIX = QStringLiteral("selection_");
    static inline const QString NO_LAYER_STORE_LOG =
        QStringLiteral("Aucun LayerPersistorManager passé, impossible de charger la couche ");
    static inline const QString NO_SELECTION_STORE_LOG =
        QStringLiteral("Aucun SelectionLayerPersistorManager passé, impossible de charger la sélection ");
    static inline const QString LOAD_FAILED_LOG = QStringLiteral("Lecture locale impossible pour la couche ");

    explicit LegendManager(QObject* parent = nullptr);

    // Also follows the map manager's extent changes.
    void setMapManager(IMapManager* mapManager) override;
    // Not owned; the application object's stores.
    void setLayerPersistorManager(LayerPersistorManager* store) { m_layerStore = store; }
    void setSelectionLayerPersistorManager(SelectionLayerPersistorManager* store) { m_selectionStore = store; }

    void onToggleVisibility(LegendEvent& event) override;
    void loadFromLocal(const QString& localLayerId) override;
    void loadSelectionFromLocal(const QString& selectionLayerId) override;
    // The selection layers this manager created, in the whole run.
    QStringList loadedSelectionLayers() const override { return selectionLayers(); }
    // Forgets them (tests).
    static void resetLoadedSelectionLayers() { selectionLayers().clear(); }

    // The map layer id of a menu label: a selection's prefix becomes "selection_",
    // then every character other than A-Z, a-z and 0-9 becomes "_".
    static QString layerIdOf(const QString& label, bool selection);

private:
    static QStringList& selectionLayers();
    void onExtentChanged(Event& event);
    BasicVectorLayer* vectorLayer(const QString& id) const;
    // Replaces the layer's content by the answer's features; false, touching
    // nothing, when the widget has no such layer.
    bool refill(const QString& id, MapTypeOptions& answer);

    LayerPersistorManager* m_layerStore = nullptr;
    SelectionLayerPersistorManager* m_selectionStore = nullptr;
};
