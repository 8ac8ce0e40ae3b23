#include "mapcore/layers/LayerManager.h"

#include "mapcore/view/DisplayNode.h"
#include "mapcore/vector/IDrawVectorLayer.h"
#include "mapcore/layers/IGoogleMapLayer.h"
#include "mapcore/layers/ITileCacheLayer.h"
#include "mapcore/vector/IVectorLayer.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapLayer.h"
#include "protocol/log/DebugLogger.h"

#include <QGraphicsScene>

#include <algorithm>

namespace {
const IDrawVectorLayer* asDraw(const IMapLayer* layer)
{
    return dynamic_cast<const IDrawVectorLayer*>(layer);
}

// Restacks sibling nodes bottom-up in the given order. stackBefore only ever
// moves a node down, so walking from the top sorts the whole list.
void applyOrder(const QList<QGraphicsItem*>& order)
{
    for (qsizetype i = order.size() - 2; i >= 0; --i)
        order[i]->stackBefore(order[i + 1]);
}

// Moves `node`, a child of `parent`, to position `index` from the bottom among the other children.
void moveToIndex(QGraphicsItem* parent, QGraphicsItem* node, qsizetype index)
{
    QList<QGraphicsItem*> order = parent->childItems();
    order.removeOne(node);
    order.insert(std::clamp<qsizetype>(index, 0, order.size()), node);
    applyOrder(order);
}
}

LayerManager::LayerManager(IMapView* view) : m_view(view) {}

void LayerManager::setSelectedLayer(IMapLayer* layer)
{
    if (layer == m_selected)
        return;
    m_selected = layer;
    MapEvent event(MapEvent::LAYER_SELECTED, {QVariant::fromValue(layer)});
    m_view->dispatchEvent(event);
}

void LayerManager::selectLayerById(const QString& id)
{
    if (IMapLayer* layer = getLayerById(id))
        setSelectedLayer(layer);
}

IMapLayer* LayerManager::getLayerById(const QString& id) const
{
    for (IMapLayer* layer : m_layers)
        if (layer->id() == id)
            return layer;
    return nullptr;
}

void LayerManager::addLayerAt(IMapLayer* layer, const QString& position)
{
    QGraphicsItem* node = layer ? layer->getMapSprite() : nullptr;
    if (!node) {
        DebugLogger::warn(QStringLiteral("Pas de map dans le MapLayer, impossible d'ajouter ce layer"), "LayerManager",
                          "addLayerAt");
        return;
    }
    // Just above the background: the earlier a base layer joins, the higher it lies.
    QGraphicsItem* viewNode = m_view->viewNode();
    node->setParentItem(viewNode);
    moveToIndex(viewNode, node, 1);

    if (dynamic_cast<ITileCacheLayer*>(layer) || dynamic_cast<IGoogleMapLayer*>(layer))
        m_view->resetExtent();

    if (auto* vector = dynamic_cast<IVectorLayer*>(layer)) {
        vector->paint();
        if (position != MapEvent::BOTTOM) {
            QGraphicsItem* component = m_view->componentLayer() ? m_view->componentLayer()->getMapSprite() : nullptr;
            if (component && component != node && component->parentItem() == viewNode) {
                QList<QGraphicsItem*> others = viewNode->childItems();
                others.removeOne(node);
                moveToIndex(viewNode, node, others.indexOf(component));
            } else
                moveToIndex(viewNode, node, 0);
        } else {
            // Below the vector layers most recently added and the component layer.
            qsizetype k = 0;
            while (k < m_layers.size() && dynamic_cast<IVectorLayer*>(m_layers[k]))
                ++k;
            const qsizetype others = viewNode->childItems().size() - 1;
            moveToIndex(viewNode, node, others - (k + 1));
        }
        logStack(layer);
    }
    m_layers.prepend(layer);
}

void LayerManager::logStack(IMapLayer* added) const
{
    DebugLogger::info(QStringLiteral("Ajout d'un layer ..."), "LayerManager", "addLayerAt");
    const QList<QGraphicsItem*> children = m_view->viewNode()->childItems();
    for (qsizetype i = 0; i < children.size(); ++i) {
        QString name = DisplayNode::name(children[i]);
        QList<IMapLayer*> known = m_layers;
        known.prepend(added);
        for (IMapLayer* layer : known)
            if (layer->getMapSprite() == children[i]) {
                name = layer->id();
                break;
            }
        DebugLogger::info(QStringLiteral("Layer à la position ") + QString::number(i) + QStringLiteral(": ") + name,
                          "LayerManager", "addLayerAt");
    }
}

bool LayerManager::removeLayerById(const QString& id)
{
    IMapLayer* layer = getLayerById(id);
    if (!layer) {
        DebugLogger::error(QStringLiteral("Impossible de récupérer une référence vers le layer à supprimer: ") + id,
                           "LayerManager", "removeLayerById");
        return false;
    }
    m_layers.removeOne(layer);
    if (m_selected == layer)
        m_selected = nullptr;
    layer->destroy();
    if (QGraphicsItem* node = layer->getMapSprite()) {
        node->setParentItem(nullptr);
        if (node->scene())
            node->scene()->removeItem(node);
    }
    // The widget owned the layer through its node; nothing else holds it now.
    if (auto* object = dynamic_cast<QObject*>(layer))
        object->deleteLater();
    else
        delete layer;
    return true;
}

QList<IMapLayer*> LayerManager::getSnapLayers() const
{
    QList<IMapLayer*> result;
    for (IMapLayer* layer : m_layers)
        if (const IDrawVectorLayer* draw = asDraw(layer); draw && draw->isSnapLayer())
            result.append(layer);
    return result;
}

IMapLayer* LayerManager::getSelectedOrTopDrawLayer() const
{
    if (const IDrawVectorLayer* draw = asDraw(m_selected); draw && !draw->isSnapLayer())
        return m_selected;
    for (IMapLayer* layer : m_layers)
        if (const IDrawVectorLayer* draw = asDraw(layer); draw && !draw->isSnapLayer() && !draw->isSelection())
            return layer;
    return nullptr;
}

QList<IMapLayer*> LayerManager::getSnappableLayers() const
{
    QList<IMapLayer*> candidates;
    if (IMapLayer* working = getSelectedOrTopDrawLayer())
        candidates.append(working);
    for (IMapLayer* layer : getSnapLayers())
        if (!candidates.contains(layer))
            candidates.append(layer);
    for (IMapLayer* layer : m_layers)
        if (const IDrawVectorLayer* draw = asDraw(layer); draw && !draw->isSnapLayer() && !candidates.contains(layer))
            candidates.append(layer);
    QList<IMapLayer*> result;
    for (IMapLayer* layer : candidates)
        if (layer->isVisible() && asDraw(layer)->isSnappable())
            result.append(layer);
    return result;
}

IMapLayer* LayerManager::getSelectionLayer() const
{
    for (IMapLayer* layer : m_layers)
        if (const IDrawVectorLayer* draw = asDraw(layer); draw && draw->isSelection())
            return layer;
    return nullptr;
}

QStringList LayerManager::getDrawnLayers() const
{
    QStringList ids;
    for (IMapLayer* layer : m_layers) {
        const IDrawVectorLayer* draw = asDraw(layer);
        if (draw && !draw->isSnapLayer() && !draw->isModGeomLayer() && !draw->isSelection() && !ids.contains(layer->id()))
            ids.append(layer->id());
    }
    return ids;
}
