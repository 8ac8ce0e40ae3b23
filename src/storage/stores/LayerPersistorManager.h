#pragma once

#include "storage/stores/LayerPersistor.h"
#include "storage/stores/PersistorRegistry.h"

#include <QString>
#include <QStringList>

#include <optional>

class IPersistorMapManager;

// Entry point of the offline layer stores: one store per layer, made on first
// use, and the list of the layers the layer database holds.
class LayerPersistorManager {
public:
    LayerPersistorManager() = default;

    IPersistorMapManager* mapManager() const { return m_mapManager; }
    // Not owned.
    void setMapManager(IPersistorMapManager* mapManager);

    // The geometries of the map's current extent (taken now) for the layer of
    // that name; the answer's NAME and MAPID are the name as given.
    void loadFeatures(const QString& name, LayerPersistor::LoadHandler handler);

    // The tables of the layer database's main file, listed once per run the
    // first time the first store is ready; unset until then or when the
    // listing failed.
    static std::optional<QStringList>& availableOfflineLayers();
    // Forgets the listing, so the next first store lists again (tests).
    static void resetAvailableOfflineLayers();

    LayerPersistor* persistor(const QString& formattedName) const { return m_stores.find(formattedName); }
    LayerPersistor* referencePersistor() const { return m_reference; }

private:
    void listLayers(LayerPersistor& store);

    IPersistorMapManager* m_mapManager = nullptr;
    PersistorRegistry<LayerPersistor> m_stores;
    LayerPersistor* m_reference = nullptr;
};
