/*
 * Routes offline-layer reads to one store per formatted layer name and keeps the list of tables
 * the package file holds. A load fixes the map's extent first, then goes through the registry,
 * which hands back the store to read from. The first store this manager gets becomes its
 * reference, and that store's ready event starts the listing. The list and its guard flag are
 * shared by all managers, while the stores and the reference belong to one.
 */
#include "storage/stores/LayerPersistorManager.h"

#include "protocol/log/DebugLogger.h"
#include "storage/stores/IPersistorMapManager.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/PersistorEvent.h"
#include "storage/sql/StatementPool.h"

#include <QPointer>

namespace {
// Set when the listing starts, not when it succeeds, so a failed listing is not tried again until
// the reset.
bool g_listingAsked = false;

// The layers a package holds; the engine's own tables are none of them.
const QString LIST_TABLES_SQL = QStringLiteral(
    "SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
}

std::optional<QStringList>& LayerPersistorManager::availableOfflineLayers()
{
    static std::optional<QStringList> layers;
    return layers;
}

void LayerPersistorManager::resetAvailableOfflineLayers()
{
    availableOfflineLayers().reset();
    g_listingAsked = false;
}

void LayerPersistorManager::setMapManager(IPersistorMapManager* mapManager)
{
    m_mapManager = mapManager;
}

void LayerPersistorManager::loadFeatures(const QString& name, LayerPersistor::LoadHandler handler)
{
    // Taken before the store is looked up, so moving the map while a store opens does not change
    // the area read.
    const MapExtent extent = ModifGeomPersistorManager::currentExtentOf(m_mapManager);
    const QString formatted = ModifGeomPersistorManager::format(name);
    IPersistorMapManager* mapManager = m_mapManager;
    m_stores.withStore(
        formatted,
        [](const QString& table, QueuedPersistor::InitHandler init) {
            return std::make_unique<LayerPersistor>(table, std::move(init));
        },
        [name, extent, handler, mapManager](LayerPersistor& store) {
            store.setMapManager(mapManager);
            store.loadFeatures(name, extent, handler);
        },
        [this](LayerPersistor& store) {
            store.setMapManager(m_mapManager);
            if (!m_reference) {
                m_reference = &store;
                listLayers(store);
            }
        });
}

void LayerPersistorManager::listLayers(LayerPersistor& store)
{
    // The listener may run after the store is gone; the guarded pointer then reads as null.
    QPointer<LayerPersistor> reference(&store);
    store.addEventListener(PersistorEvent::PERSISTOR_READY, &store, [reference](Event&) {
        if (!reference || g_listingAsked || !reference->sqlConnection())
            return;
        g_listingAsked = true;
        StatementPool::getInstance()->processStatement(
            reference->sqlConnection(), LIST_TABLES_SQL, {}, [](const std::optional<SQLResult>& result) {
                if (!result) {
                    DebugLogger::warn(QStringLiteral("Liste des couches hors-ligne illisible"), "LayerPersistorManager",
                                      "listLayers");
                    return;
                }
                // Filled apart and assigned whole, so readers see no half-built list.
                QStringList names;
                for (const QVariantMap& row : result->data)
                    names << row.value(QStringLiteral("name")).toString();
                availableOfflineLayers() = names;
            });
    });
}
