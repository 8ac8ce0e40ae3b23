/*
 * Holds the selection as guids, in a list for the order and a set for lookup, which must change
 * together. Features are looked up in the guid map when needed, so a guid may have none. Changes
 * to the selection end in onSelectionChanged, heard on this manager, while summed measures are
 * dispatched on the map view. Features that left their layer are freed in two steps:
 * releaseWhenUnreachable queues them, and freeUnreachable checks them again on a later turn before
 * deleting.
 */
#include "mapcore/vector/SelectionManager.h"

#include "mapcore/vector/IDrawVectorLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/vector/SelectionEvent.h"
#include "mapcore/vector/VectorLayer.h"
#include "mapcore/vector/ShapeInformationsEvent.h"

#include <utility>

SelectionManager::SelectionManager(IMapView* view) : m_view(view) {}

MapContainer* SelectionManager::getMapContainer() const
{
    IMapView* view = m_view.data();
    return view ? view->mapContainer() : nullptr;
}

QList<Feature*> SelectionManager::getItems() const
{
    QList<Feature*> items;
    for (const QString& guid : m_ids)
        if (Feature* f = m_features.getFeatureByGuid(guid))
            items.append(f);
    return items;
}

QList<Feature*> SelectionManager::selectNone()
{
    // A separate list, because removeSelectable shortens m_ids at each pass and its listeners run
    // in between.
    const QList<Feature*> items = getItems();
    for (Feature* f : items)
        removeSelectable(f);
    return items;
}

void SelectionManager::addSelectable(ISelectable* item)
{
    // A null item or one already selected changes nothing and sends no event, which also keeps
    // duplicates out of m_ids.
    if (!item || m_selected.contains(item->guid()))
        return;
    item->select();
    m_ids.append(item->guid());
    m_selected.insert(item->guid());
    // Told last, so that listeners find the item, the list and the set already in agreement.
    onSelectionChanged();
}

void SelectionManager::removeSelectable(ISelectable* item)
{
    if (!item || !m_selected.contains(item->guid()))
        return;
    item->deselect();
    m_ids.removeOne(item->guid());
    m_selected.remove(item->guid());
    onSelectionChanged();
}

bool SelectionManager::isSelected(const ISelectable* item) const
{
    return item && m_selected.contains(item->guid());
}

// With two handles of one parent and the parent itself selected, the result is that parent once,
// at the place of the first of them. A handle without a parent stands for itself.
QList<Feature*> SelectionManager::measuredItems() const
{
    QList<Feature*> result;
    QSet<const Feature*> taken;
    for (Feature* f : getItems()) {
        Feature* measured = f->isEdition() && f->editionFeatureParent() ? f->editionFeatureParent() : f;
        if (!taken.contains(measured)) {
            taken.insert(measured);
            result.append(measured);
        }
    }
    return result;
}

std::optional<QRectF> SelectionManager::getSelectionRectSys() const
{
    std::optional<QRectF> rect;
    for (Feature* f : measuredItems()) {
        const std::optional<QRectF> e = f->getEnvelope();
        if (!e)
            continue;
        // The first envelope is taken even if it is empty, so a lone feature of zero size still
        // gives a rectangle.
        if (!rect)
            rect = *e;
        else if (!e->isEmpty())
            rect = rect->united(*e);
    }
    return rect;
}

std::optional<QRectF> SelectionManager::getSelectionRectView() const
{
    const std::optional<QRectF> sys = getSelectionRectSys();
    IMapView* container = m_view.data();
    if (!sys || !container)
        return std::nullopt;
    const std::optional<QPointF> a = container->convertSysToView(sys->topLeft());
    const std::optional<QPointF> b = container->convertSysToView(sys->bottomRight());
    if (!a || !b)
        return std::nullopt;
    // Corners converted to (100, 300) and (180, 240) give a width of 80 and a height of -60.
    return QRectF(*a, QSizeF(b->x() - a->x(), b->y() - a->y()));
}

std::optional<QRectF> SelectionManager::convertViewRectInSysRect(const std::optional<QRectF>& rect) const
{
    IMapView* container = m_view.data();
    if (!rect || !container)
        return std::nullopt;
    const std::optional<QPointF> a = container->convertViewToSys(rect->topLeft());
    const std::optional<QPointF> b = container->convertViewToSys(rect->bottomRight());
    if (!a || !b)
        return std::nullopt;
    // The y axis turns over, so the lower y is picked and the sizes are made positive. Corners
    // converted to (1000, 5000) and (1200, 4600) give (1000, 4600), 200 by 400. The x is taken
    // from the left corner as it is, so the view rectangle needs a width that is not negative.
    return QRectF(a->x(), std::min(a->y(), b->y()), std::abs(b->x() - a->x()), std::abs(b->y() - a->y()));
}

std::optional<QList<Feature*>> SelectionManager::getFeaturesInSelectionBox(QGraphicsItem* shape,
                                                                            bool throughEditionFeatures)
{
    IMapView* container = m_view.data();
    // A draw layer of another class also ends as null here. The caller then gets no list at all,
    // which differs from an empty list of hits.
    auto* layer = container ? dynamic_cast<VectorLayer*>(container->selectedOrTopDrawLayer()) : nullptr;
    if (!layer)
        return std::nullopt;
    return layer->getIntersectingFeatures(shape, throughEditionFeatures);
}

std::optional<QList<PointReference>> SelectionManager::getIntersectingPoints(QGraphicsItem* shape)
{
    IMapView* container = m_view.data();
    auto* layer = container ? dynamic_cast<VectorLayer*>(container->selectedOrTopDrawLayer()) : nullptr;
    if (!layer)
        return std::nullopt;
    return layer->getIntersectingPoints(shape);
}

void SelectionManager::refreshShapeInformations()
{
    double surface = -1;
    double perimeter = -1;
    for (Feature* f : measuredItems()) {
        const double s = f->surface();
        // -1 means no measure and must not enter the sum. Surfaces of -1, 12 and 8 give 20; if all
        // are -1, the total stays -1.
        if (s != -1)
            surface = (surface == -1 ? 0 : surface) + s;
        const double p = f->perimeter();
        if (p != -1)
            perimeter = (perimeter == -1 ? 0 : perimeter) + p;
    }
    if (IMapView* container = m_view.data()) {
        // Sent for an empty selection too, with -1, -1 and no rectangle.
        ShapeInformationsEvent event(ShapeInformationsEvent::SHAPE_INFORMATIONS,
                                     ShapeInformations(surface, perimeter, getSelectionRectSys()));
        container->dispatchEvent(event);
    }
}

void SelectionManager::releaseWhenUnreachable(Feature* feature)
{
    if (!feature || feature->parent() != this)
        return;
    // One queued call serves the whole batch: only the first entry posts it. It cannot run before
    // the append below, as it waits for the event loop.
    if (m_released.isEmpty())
        QMetaObject::invokeMethod(this, &SelectionManager::freeUnreachable, Qt::QueuedConnection);
    // The guid is kept apart because the feature may be destroyed before its turn comes.
    m_released.append({feature, feature->guid()});
}

void SelectionManager::freeUnreachable()
{
    // Emptying the member first lets a release asked for during the loop start a new batch with
    // its own call.
    const QList<Released> released = std::exchange(m_released, {});
    bool selectionChanged = false;
    for (const Released& r : released) {
        Feature* f = r.feature.data();
        // A feature already destroyed skips these tests, but its guid is still cleared below.
        if (f) {
            auto* layer = dynamic_cast<VectorLayer*>(f->getParentLayer());
            if (f->parent() != this || f->parentItem() || f->isRetained() ||
                (layer && layer->hasDeletedFeatureReference(r.guid)))
                continue;
        }
        // The entry of a feature freed here or already gone; another feature may have taken the guid.
        if (m_features.getFeatureByGuid(r.guid) == f)
            m_features.remove(r.guid);
        // The set tells whether the guid was selected, so the list is searched only when it was.
        if (m_selected.remove(r.guid)) {
            m_ids.removeOne(r.guid);
            selectionChanged = true;
        }
        delete f;
    }
    // One event for the batch, sent after the deletions, when no freed feature can be reached
    // through the guid map.
    if (selectionChanged)
        onSelectionChanged();
}

// Also serves when the selection is the same but its content changed, as after
// RichTextGeometry::resetHTMLText.
void SelectionManager::onSelectionChanged()
{
    SelectionEvent event(SelectionEvent::ON_SELECTION_CHANGED);
    dispatchEvent(event);
}
