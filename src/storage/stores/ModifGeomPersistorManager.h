#pragma once

#include "mapcore/geo/MapExtent.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistor.h"
#include "storage/stores/PersistorRegistry.h"

#include <QList>
#include <QString>

#include <memory>

class Feature;
class Geometry;
class IPersistorMapManager;

// Entry point of the editable-layer geometry stores (one per layer, made on
// first use) and holder of the single pending-edit store.
class ModifGeomPersistorManager {
public:
    ModifGeomPersistorManager();
    ~ModifGeomPersistorManager();

    // A layer name as a table name: every character but an ASCII letter or
    // digit becomes "_" (names differing only there share one table).
    static QString format(const QString& name);
    // The key of a layer's store: one store per exact layer name, though
    // names may escape alike.
    static QString storeKey(const QString& name);
    // The map manager's current extent, or the world extent without one.
    static MapExtent currentExtentOf(const IPersistorMapManager* mapManager);

    IPersistorMapManager* mapManager() const { return m_mapManager; }
    // Not owned.
    void setMapManager(IPersistorMapManager* mapManager) { m_mapManager = mapManager; }

    // The pending-edit store, made on the first call with that call's handler;
    // later calls give it and ignore theirs.
    ModifGeomEditionPersistor* getModifGeomEditionPersistor(QueuedPersistor::InitHandler initHandler = {});

    // Each operation waits, on a store not initialised yet, for the end of its
    // first initialisation. The layer name handed to the store's loadFeatures
    // (NAME and MAPID of the answer) is the name as given.
    void insertFeatures(const QString& name, const QList<Feature*>& features);
    void loadFeatures(const QString& name, ModifGeomPersistor::LoadHandler handler);
    void removeGeometry(const QString& name, const QString& key);
    void updateCoordinates(const QString& name, Geometry* geometry);

    // The store of a key given by storeKey.
    ModifGeomPersistor* persistor(const QString& key) const { return m_stores.find(key); }

private:
    void withStore(const QString& name, PersistorRegistry<ModifGeomPersistor>::Operation operation);

    IPersistorMapManager* m_mapManager = nullptr;
    std::unique_ptr<ModifGeomEditionPersistor> m_editionPersistor;
    PersistorRegistry<ModifGeomPersistor> m_stores;
};
