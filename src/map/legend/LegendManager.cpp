/*
 * Switches the legend entries whose features come from local stores and leaves the others to
 * LegendManagerBase. A toggle turns the label into a map layer id, then shows or hides the layer
 * found, or asks a store to load it. Store answers arrive in callbacks that check the manager and
 * the read before refilling the layer; a selection that has no layer yet gets a new one. Extent
 * changes run the same selection load again. Features travel as raw pointers, so each path has to
 * hand them to a layer or delete them.
 */
#include "map/legend/LegendManager.h"

#include "app/ports/IMapManager.h"
#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/layers/IMapLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapType.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/vector/VectorLayerFactory.h"
#include "protocol/log/DebugLogger.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/GeometryRow.h"
#include "storage/stores/LayerPersistorManager.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/SelectionLayerPersistorManager.h"

#include <QPointer>

namespace {

// Copies the list of pointers, not the features, so the result must not be deleted once a layer
// has received them. An answer without such a list gives an empty one, which makes the callers'
// loops and qDeleteAll do nothing.
QList<Feature*> takeFeatures(MapTypeOptions& answer)
{
    const QVariant features = answer.getValue(MapTypeOptions::INITIAL_FEATURES);
    return features.canConvert<QList<Feature*>>() ? features.value<QList<Feature*>>() : QList<Feature*>();
}

// False, with the answer's features freed, when nobody is left to take them
// or the store could not read them (the layer then keeps what it shows).
bool usable(const QPointer<LegendManager>& self, MapTypeOptions& answer, const QString& id, const QString& method)
{
    // The QPointer is null once the manager is destroyed. In that case nothing is logged, as the
    // log call needs the manager, but the features are still freed below.
    if (self && !answer.containsKey(GeometryRow::LOAD_ERROR))
        return true;
    if (self)
        DebugLogger::error(LegendManager::LOAD_FAILED_LOG + id + QStringLiteral(" : ")
                               + answer.getValue(GeometryRow::LOAD_ERROR).toString(),
                           self.data(), method);
    qDeleteAll(takeFeatures(answer));
    return false;
}

} // namespace

LegendManager::LegendManager(QObject* parent)
    : LegendManagerBase(parent)
{
    // The base class starts with false; refreshLegendState passes this flag on to the update
    // command.
    setDontGetLegendXMLBack(true);
}

QStringList& LegendManager::selectionLayers()
{
    // One list shared by all managers, built on first use. It is returned by reference, so callers
    // append to and clear the list itself.
    static QStringList ids;
    return ids;
}

QString LegendManager::layerIdOf(const QString& label, bool selection)
{
    // With selection true, "Sélection : Mes arbres" becomes "selection_Mes arbres", then
    // "selection_Mes_arbres". The prefix has to be replaced before format() runs, because format()
    // would turn its accent, spaces and colon into "_" and the search would no longer find it.
    QString id = label;
    if (selection) {
        const qsizetype at = id.indexOf(SELECTION_LABEL_PREFIX);
        if (at >= 0)
            id.replace(at, SELECTION_LABEL_PREFIX.size(), SELECTION_LAYER_PREFIX);
    }
    return ModifGeomPersistorManager::format(id);
}

void LegendManager::setMapManager(IMapManager* mapManager)
{
    // The old manager is released before the base class overwrites the pointer; afterwards it
    // could not be reached and would keep calling onExtentChanged. Passing the same manager again
    // removes and re-adds the listener.
    if (IMapManager* previous = this->mapManager())
        previous->removeEventListener(IMapManager::ON_EXTENT_CHANGED, this, &LegendManager::onExtentChanged);
    LegendManagerBase::setMapManager(mapManager);
    if (mapManager)
        mapManager->addEventListener(IMapManager::ON_EXTENT_CHANGED, this, &LegendManager::onExtentChanged);
}

void LegendManager::onToggleVisibility(LegendEvent& event)
{
    const LegendItemPtr& item = event.legendItem();
    if (!item)
        return;
    const bool selection = item->layerType() == LegendItemLayerType::SELECTION_LAYER;
    const bool offlineLayer = item->layerType() == LegendItemLayerType::LAYER
        && ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE;
    // Only "layer" entries that are selections, or plain layers in offline mode, are handled here.
    // For example, a plain layer outside offline mode goes to the base class and so to the server.
    if (item->type() != LegendItemType::LAYER || !(selection || offlineLayer)) {
        LegendManagerBase::onToggleVisibility(event);
        return;
    }
    // A local layer: shown or hidden here, nothing goes to the server.
    const bool ticked = item->state() == CheckTreeType::CHECKED;
    const QString id = layerIdOf(item->label(), selection);
    MapContainer* map = mapContainer();
    if (map && map->layerManager()->getLayerById(id)) {
        // A layer already on the map is only shown or hidden; its features are not read again. A
        // selection also has its POIs reloaded or unloaded, provided a selection store is set.
        updateMapLayerVisibility(id, ticked);
        if (selection && m_selectionStore) {
            if (ticked)
                m_selectionStore->reloadSelectionPois(id);
            else
                m_selectionStore->unloadSelectionPois(id);
        }
        return;
    }
    // Unticking an entry with no layer on the map leaves nothing to hide, so no store is asked.
    if (!ticked)
        return;
    // The extras manager makes the offline layers; asking the store refills one made meanwhile.
    if (selection)
        loadSelectionFromLocal(id);
    else
        loadFromLocal(id);
}

BasicVectorLayer* LegendManager::vectorLayer(const QString& id) const
{
    // Null when there is no map, no layer of that id, or a layer that is not a BasicVectorLayer.
    MapContainer* map = mapContainer();
    return map ? dynamic_cast<BasicVectorLayer*>(map->layerManager()->getLayerById(id)) : nullptr;
}

bool LegendManager::refill(const QString& id, MapTypeOptions& answer)
{
    // The layer is looked up before the features are taken, so on false the caller still has them
    // to free or pass on.
    BasicVectorLayer* layer = vectorLayer(id);
    if (!layer)
        return false;
    const QList<Feature*> features = takeFeatures(answer);
    // The old features go first so that a refill replaces the content instead of adding to it;
    // painting once after the loop covers all the additions.
    layer->removeAllFeaturesBulk(false);
    for (Feature* feature : features) {
        if (feature)
            layer->addFeature(feature);
    }
    layer->paint();
    return true;
}

void LegendManager::loadFromLocal(const QString& localLayerId)
{
    if (!m_layerStore) {
        DebugLogger::error(NO_LAYER_STORE_LOG + localLayerId, this, QStringLiteral("loadFromLocal"));
        return;
    }
    // The callback holds a QPointer and its own copy of the id, since the manager or the caller's
    // string may be gone when the answer comes.
    QPointer<LegendManager> self(this);
    m_layerStore->loadFeatures(localLayerId, [self, localLayerId](MapTypeOptions& answer) {
        if (!usable(self, answer, localLayerId, QStringLiteral("loadFromLocal")))
            return;
        // The extras manager makes the offline layers; without one the answer is dropped.
        if (!self->refill(localLayerId, answer))
            qDeleteAll(takeFeatures(answer));
    });
}

void LegendManager::loadSelectionFromLocal(const QString& selectionLayerId)
{
    if (!m_selectionStore) {
        DebugLogger::error(NO_SELECTION_STORE_LOG + selectionLayerId, this, QStringLiteral("loadSelectionFromLocal"));
        return;
    }
    m_selectionStore->loadSelectionPois(selectionLayerId);
    QPointer<LegendManager> self(this);
    m_selectionStore->loadFeatures(selectionLayerId, [self, selectionLayerId](MapTypeOptions& answer) {
        if (!usable(self, answer, selectionLayerId, QStringLiteral("loadSelectionFromLocal")))
            return;
        if (self->refill(selectionLayerId, answer))
            return;
        // refill() fails both without a map and without a vector layer; only the second case can
        // be solved by making a layer, so without a map the features are freed.
        MapContainer* map = self->mapContainer();
        if (!map) {
            qDeleteAll(takeFeatures(answer));
            return;
        }
        // The answer doubles as the options of the new layer: its initial features are still in
        // it, so they are not freed on this path.
        answer.put(MapTypeOptions::MAPID, selectionLayerId);
        answer.put(MapTypeOptions::RENDERER, RendererConstants::BASIC_RENDERER);
        VectorLayerFactory::createFactory()->createNewMapLayer(map, MapType::BASIC_VECTOR, answer);
        // An id can come here again if its layer has left the map, hence the test against
        // duplicates.
        if (!selectionLayers().contains(selectionLayerId))
            selectionLayers().append(selectionLayerId);
    });
}

void LegendManager::onExtentChanged(Event&)
{
    MapContainer* map = mapContainer();
    if (!map)
        return;
    // Ids are gathered before any load, because a load can add a layer to the map while the list
    // of layers is being walked. Hidden selection layers are included, as visibility is not
    // tested.
    QStringList ids;
    for (IMapLayer* layer : map->layerManager()->getLayers()) {
        if (layer && layer->id().startsWith(SELECTION_LAYER_PREFIX))
            ids << layer->id();
    }
    for (const QString& id : std::as_const(ids))
        loadSelectionFromLocal(id);
}
