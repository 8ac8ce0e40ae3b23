/*
 * Sends each operation on a layer's geometries to that layer's store, through a registry that
 * makes the store when needed and runs the operation as a callback. Because the callback may run
 * later, what it needs is captured at the call: names and keys by copy, the extent as it stands,
 * geometries as snapshots or guarded pointers. The pending-edit store is held apart from the
 * registry and made once.
 */
#include "storage/stores/ModifGeomPersistorManager.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/StringUtils.h"
#include "storage/stores/IPersistorMapManager.h"
#include "storage/sql/LayerTableName.h"

#include <QPointer>

namespace {
// What the map manager gives before the map has an extent.
const MapExtent WORLD_EXTENT(85, -85, 180, -180);
}

ModifGeomPersistorManager::ModifGeomPersistorManager() = default;

ModifGeomPersistorManager::~ModifGeomPersistorManager() = default;

QString ModifGeomPersistorManager::format(const QString& name)
{
    // Blanks are already "_" after the escape: splitting at blanks and joining
    // with "_" would change nothing more.
    return StringUtils::escapeSQL(name.isNull() ? QString("") : name);
}

// Stores are registered under this key, not under the result of format, so persistor() has to be
// given this one.
QString ModifGeomPersistorManager::storeKey(const QString& name)
{
    return LayerTableName::distinct(name.isNull() ? QString("") : name);
}

MapExtent ModifGeomPersistorManager::currentExtentOf(const IPersistorMapManager* mapManager)
{
    return mapManager ? mapManager->currentExtent() : WORLD_EXTENT;
}

ModifGeomEditionPersistor* ModifGeomPersistorManager::getModifGeomEditionPersistor(
    QueuedPersistor::InitHandler initHandler)
{
    // The manager keeps ownership: the returned pointer is valid only as long as the manager
    // lives.
    if (!m_editionPersistor)
        m_editionPersistor = std::make_unique<ModifGeomEditionPersistor>(std::move(initHandler));
    return m_editionPersistor.get();
}

void ModifGeomPersistorManager::withStore(const QString& name,
                                          PersistorRegistry<ModifGeomPersistor>::Operation operation)
{
    // A null name would tell the store that its table is fixed and stop it from following the
    // layer, hence the non-null replacement.
    const QString layer = name.isNull() ? QString("") : name;
    m_stores.withStore(
        storeKey(layer),
        [layer](const QString& table, QueuedPersistor::InitHandler init) {
            auto store = std::make_unique<ModifGeomPersistor>(table, std::move(init));
            // The table is settled before the registry receives the store.
            store->followLayer(layer);
            return store;
        },
        std::move(operation));
}

void ModifGeomPersistorManager::insertFeatures(const QString& name, const QList<Feature*>& features)
{
    // The shapes are read now: the layer holding them may drop them (an edit
    // that ends) before the store is open. The store is made first for its columns.
    withStore(name, {});
    const ModifGeomPersistor* made = persistor(storeKey(name));
    if (!made) {
        DebugLogger::error(QStringLiteral("Stockage des géométries de %1 impossible").arg(name), this,
                           "insertFeatures");
        return;
    }
    // The flag comes from the very store that will write the rows, so the snapshot has the columns
    // of its table.
    const QList<ModifGeomPersistor::QueuedGeometry> queued =
        ModifGeomPersistor::queuedGeometries(features, made->hasBoxColumns());
    withStore(name, [queued](ModifGeomPersistor& store) { store.insertGeometries(queued); });
}

void ModifGeomPersistorManager::loadFeatures(const QString& name, ModifGeomPersistor::LoadHandler handler)
{
    // Taken now, so moving the map while the store opens does not change what is loaded.
    const MapExtent extent = currentExtentOf(m_mapManager);
    withStore(name, [name, extent, handler](ModifGeomPersistor& store) { store.loadFeatures(name, extent, handler); });
}

void ModifGeomPersistorManager::removeGeometry(const QString& name, const QString& key)
{
    withStore(name, [key](ModifGeomPersistor& store) { store.removeGeometry(key); });
}

void ModifGeomPersistorManager::updateCoordinates(const QString& name, Geometry* geometry)
{
    // Unlike insertFeatures, no snapshot is taken: the coordinates are read when the operation
    // runs, so the latest position is written, and a geometry destroyed meanwhile is skipped.
    QPointer<Geometry> kept(geometry);
    withStore(name, [kept](ModifGeomPersistor& store) {
        if (kept)
            store.updateCoordinates(kept.data());
    });
}
