#pragma once

#include "protocol/events/ManagerBase.h"

#include <QString>
#include <QStringList>

// What the shell and the plugins need of the legend manager; the map library
// implements it.
class ILegendManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;

    static inline const QString LAYER_TYPE_LAYER = QStringLiteral("COUCHE");
    static inline const QString LAYER_TYPE_SELECTION = QStringLiteral("SELECTION_LAYER");

    // The legend's visibility toggle for a "layer" item of that layer type and
    // label, "checked" or "unchecked" (ctrl not pressed).
    virtual void toggleLayerVisibility(const QString& layerType, const QString& label, bool checked) = 0;
    // Sends the legend state (label=1 or label=0 joined by "@") to the server.
    virtual void refreshLegendState(const QString& state) = 0;
    // Redraws the local layer of that id from the local layer store.
    virtual void loadFromLocal(const QString& localLayerId) = 0;
    // Loads a local selection, creating its layer when missing.
    virtual void loadSelectionFromLocal(const QString& selectionLayerId) = 0;
    virtual QStringList loadedSelectionLayers() const = 0;
};
