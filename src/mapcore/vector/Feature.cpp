/*
 * Groups geometries into one map object, ties it to a layer and passes its pointer events on to
 * the layer's widget. Membership is recorded on both sides, in the feature's list and in the
 * geometry's m_parentFeature and m_listedIn, which have to change together. Editing works through
 * vertex handles, which are further features on the same layer, each with a reference to its owner
 * and to the vertex it stands for. The layer is reached through getParentLayer, which gives null
 * once the layer is gone, so the methods that need a layer check for that first.
 */
#include "mapcore/vector/Feature.h"

#include "mapcore/view/DisplayNode.h"
#include "mapcore/render/DrawingSurface.h"
#include "mapcore/vector/FeatureEvent.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/vector/IDrawVectorLayer.h"
#include "mapcore/vector/ISelectionManager.h"
#include "mapcore/vector/IVectorLayer.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/view/LiveObjects.h"
#include "mapcore/layers/MapLayer.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/view/PointerEvent.h"
#include "mapcore/vector/ShapeInformationsEvent.h"
#include "mapcore/vector/VectorLayerEventType.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/Guid.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QMenu>

#include <cmath>

namespace {
// A geometry's style to derive a new final style from.
GeometryStyle effectiveStyle(Geometry* geometry, IMapView* container)
{
    // Returned by value, so the caller can go on reading it while it replaces the geometry's final
    // style.
    if (const GeometryStyle* final = geometry->finalGeometryStyle())
        return *final;
    if (const GeometryStyle* own = geometry->geometryStyle())
        return *own;
    if (container)
        return *container->defaultGeometryStyle();
    return GeometryStyle();
}

// None means nothing to add, not an empty box. (0, 0) to (2, 2) with (5, 1) to (6, 3) gives (0, 0)
// to (6, 3). The box of a single point, without width or height, still counts here, whereas
// QRectF::united would leave it out.
std::optional<QRectF> unite(const std::optional<QRectF>& a, const std::optional<QRectF>& b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    const double left = std::min(a->left(), b->left());
    const double top = std::min(a->top(), b->top());
    const double right = std::max(a->right(), b->right());
    const double bottom = std::max(a->bottom(), b->bottom());
    return QRectF(left, top, right - left, bottom - top);
}
}

Feature::Feature(IVectorLayer* layer)
{
    // Its geometries draw; the node only groups them, so the scene passes it by.
    setFlag(ItemHasNoContents, true);
    // Qt's hover events are the source of the ROLL_OVER and ROLL_OUT events made further down.
    setAcceptHoverEvents(true);
    // This names the layer and puts the feature under its node, but does not list it there; that
    // takes the layer's addFeature.
    if (layer)
        setParentLayer(layer);
    setGuid();
}

Feature::~Feature()
{
    // The display deletes the geometries after this body: they must not reach back.
    for (Geometry* geometry : std::as_const(m_geometries)) {
        geometry->m_parentFeature = nullptr;
        geometry->m_listedIn = nullptr;
    }
}

// --- Layer ---

IVectorLayer* Feature::getParentLayer() const
{
    // m_layer is a plain pointer. The guard watches the same object as a QObject and turns null
    // when it is destroyed, so a stale pointer is not handed out.
    return m_layerGuard ? m_layer : nullptr;
}

QGraphicsItem* Feature::layerNode() const
{
    // The cast goes across, from one interface of the layer object to another, and gives null for
    // a layer that lacks the second.
    auto* layer = dynamic_cast<IMapLayer*>(getParentLayer());
    return layer ? layer->getFeatureNode() : nullptr;
}

void Feature::setParentLayer(IVectorLayer* layer)
{
    // The reference comes first, because layerNode() reads it.
    setParentLayerReference(layer);
    if (QGraphicsItem* node = layerNode(); node && parentItem() != node)
        setParentItem(node);
}

void Feature::setParentLayerReference(IVectorLayer* layer)
{
    m_layer = layer;
    // A layer that is not a QObject cannot be watched, so it is refused and the feature is left
    // without a layer.
    m_layerGuard = dynamic_cast<QObject*>(layer);
    if (!m_layerGuard)
        m_layer = nullptr;
    // Read once, when the layer is set: if the layer's snap role changes later, the menu does not
    // follow until the reference is set again.
    m_hasContextMenu = isSnap();
    addListeners();
}

MapContainer* Feature::mapContainer() const
{
    auto* layer = dynamic_cast<IMapLayer*>(getParentLayer());
    return layer ? layer->mapContainer() : nullptr;
}

IMapView* Feature::mapView() const
{
    auto* layer = dynamic_cast<MapLayer*>(getParentLayer());
    return layer ? layer->mapView() : nullptr;
}

// --- Identity and attributes ---

void Feature::setGuid(const QString& guid)
{
    m_guid = guid.isEmpty() ? Guid::GetGuid() : guid;
}

QVariant Feature::getHashedValue(const QString& key) const
{
    return m_attributes.getValue(key);
}

void Feature::setHashedValue(const QString& key, const QVariant& value)
{
    m_attributes.put(key, value);
}

// --- Geometries ---

Geometry* Feature::getGeometryAt(int index) const
{
    return index >= 0 && index < m_geometries.size() ? m_geometries[index] : nullptr;
}

void Feature::addGeometry(Geometry* geometry)
{
    // m_listedIn tells being listed from merely having a parent. A geometry may already name this
    // feature as its parent and still wait to be listed, and only such a one gets as far as the
    // append below.
    if (!geometry || geometry->m_listedIn == this)
        return;
    if (geometry->parentFeature() != this) {
        // Joins through the geometry, which leaves its previous feature.
        geometry->setParentFeature(this);
        return;
    }
    m_geometries.append(geometry);
    geometry->m_listedIn = this;
    geometry->setParentItem(this);
}

void Feature::removeGeometry(Geometry* geometry)
{
    if (!geometry || geometry->m_listedIn != this)
        return;
    m_geometries.removeOne(geometry);
    geometry->m_listedIn = nullptr;
    // Links that already lead elsewhere are left alone, so a geometry that has been given to
    // another feature keeps its new parent. The geometry is not deleted here; that is up to the
    // caller.
    if (geometry->parentItem() == this)
        geometry->setParentItem(nullptr);
    if (geometry->m_parentFeature == this)
        geometry->m_parentFeature = nullptr;
}

void Feature::removeAllGeometries()
{
    // Walks a copy, because removeGeometry changes the list itself. The geometries are deleted
    // later, from the event loop, so code still running on one of them can finish.
    const QList<Geometry*> geometries = m_geometries;
    for (Geometry* geometry : geometries) {
        removeGeometry(geometry);
        geometry->deleteLater();
    }
}

void Feature::clearGeometries()
{
    for (Geometry* geometry : m_geometries)
        geometry->clearMe();
}

// --- Envelope and measures ---

std::optional<QRectF> Feature::getEnvelope()
{
    // A found envelope is kept until resetEnveloppe(). An outcome of none is not kept, so the next
    // call works it out again.
    if (m_envelope)
        return m_envelope;
    if (m_geometries.isEmpty()) {
        DebugLogger::warn(QStringLiteral("Pas de géométries dans l'objet, impossible de calculer l'emprise"), this,
                          QStringLiteral("calculEmpriseSys"));
        return std::nullopt;
    }
    std::optional<QRectF> envelope;
    for (Geometry* geometry : m_geometries)
        envelope = unite(envelope, geometry->envelope());
    m_envelope = envelope;
    return m_envelope;
}

void Feature::resetEnveloppe()
{
    // The geometries' boxes have to go as well, since the next envelope is united from them.
    for (Geometry* geometry : m_geometries)
        geometry->resetEnveloppe(false);
    m_envelope.reset();
}

double Feature::surface() const
{
    // -1 stands for no measure. A geometry that answers -1 is left out, and the total stays -1
    // only if no geometry has a surface: answers of -1, 5 and 3 give 8.
    double total = -1;
    for (Geometry* geometry : m_geometries) {
        const double s = geometry->getSurface(IMapView::EPSG_CODE);
        if (s != -1)
            total = (total == -1 ? 0 : total) + s;
    }
    return total;
}

double Feature::perimeter() const
{
    // Counts as surface() does, so 0 is a measured length and -1 means that nothing could be
    // measured.
    double total = -1;
    for (Geometry* geometry : m_geometries) {
        const double p = geometry->getPerimeter(IMapView::EPSG_CODE);
        if (p != -1)
            total = (total == -1 ? 0 : total) + p;
    }
    return total;
}

// --- Flags ---

void Feature::setIsSelected(bool selected)
{
    // Only the flags change here; select() and deselect() also see to the cursor and the drawing,
    // and deselect() to the handles.
    m_isSelected = selected;
    for (Geometry* geometry : m_geometries)
        geometry->setIsSelected(selected);
}

void Feature::setIsEdited(bool edited)
{
    for (Geometry* geometry : m_geometries)
        geometry->setIsEdited(edited);
}

void Feature::setVisible(bool visible)
{
    // Compared with the item's own state, because Feature::isVisible also depends on the layer and
    // would not show whether the item itself changes.
    if (visible != QGraphicsObject::isVisible())
        DrawingSurface::noteDisplayChange();
    QGraphicsObject::setVisible(visible);
    if (visible)
        addListeners();
    else
        removeListeners();
}

bool Feature::isVisible() const
{
    auto* layer = dynamic_cast<IMapLayer*>(getParentLayer());
    return layer && layer->isVisible() && QGraphicsObject::isVisible();
}

std::optional<QList<Feature*>> Feature::editionFeatures() const
{
    if (!m_editionFeatures)
        return std::nullopt;
    return LiveObjects::of(*m_editionFeatures);
}

bool Feature::isSnap() const
{
    // Answered through the drawing interface only: on a layer without that interface this is
    // false, whatever role its options gave it.
    auto* draw = dynamic_cast<IDrawVectorLayer*>(getParentLayer());
    return draw && draw->isSnapLayer();
}

bool Feature::isPartOfSelectionLayer() const
{
    auto* draw = dynamic_cast<IDrawVectorLayer*>(getParentLayer());
    return draw && draw->isSelection();
}

void Feature::copySnapGeometry()
{
    IMapView* container = mapView();
    if (!container)
        return;
    // On a snap layer clone() gives the copy's geometries the widget's default style in place of
    // the style they have here.
    Feature* copy = clone();
    container->setCopiedFeatures({copy});
}

// --- Selection ---

void Feature::select()
{
    setIsSelected(true);
    setCursor(Qt::PointingHandCursor);
    // While it is being edited it keeps its place in the drawing order. Its handles are siblings
    // under the same node, and bringing it to the front would put it above them.
    redrawMe(!m_isBeingEdited);
}

void Feature::deselect()
{
    // The flag spares the handles for one deselection only: it is cleared just below, so the next
    // deselect() deletes handles unless the flag has been set again.
    if (!m_isBeingEdited)
        deleteEditionFeatures();
    m_isBeingEdited = false;
    setIsSelected(false);
    unsetCursor();
    redrawMe(false);
}

// --- Drawing order ---

void Feature::redrawMe(bool bringToFront)
{
    // Without a layer nothing happens at all, and a cached envelope stays as well.
    IVectorLayer* layer = getParentLayer();
    if (!layer)
        return;
    layer->paint(QList<Feature*>{this});
    // Reordered only when it hangs directly under its layer's node; under another item it keeps
    // its place.
    if (bringToFront && parentItem() && parentItem() == layerNode())
        DisplayNode::bringToFront(this);
    // Makes the next getEnvelope() work from the current vertices.
    resetEnveloppe();
}

void Feature::bringToFont()
{
    if (getParentLayer() && parentItem())
        DisplayNode::bringToFront(this);
}

void Feature::bringToBack()
{
    if (getParentLayer() && parentItem())
        DisplayNode::sendToBack(this);
}

// --- Events ---

void Feature::addListeners()
{
    IVectorLayer* layer = getParentLayer();
    // Nothing is attached while the layer's mouse is off, so a feature that joins then hears no
    // pointer events until this runs again, for example through setVisible(true).
    if (!layer || !layer->mouseEnabled())
        return;
    addEventListener(PointerEvent::MOUSE_OVER, this, &Feature::onMouseOver);
    addEventListener(PointerEvent::MOUSE_OUT, this, &Feature::onMouseOut);
    addEventListener(PointerEvent::ROLL_OVER, this, &Feature::onRollOver);
    addEventListener(PointerEvent::ROLL_OUT, this, &Feature::onRollOut);
    addEventListener(PointerEvent::MOUSE_MOVE, this, &Feature::onMouseMove);
}

void Feature::removeListeners()
{
    IVectorLayer* layer = getParentLayer();
    if (!layer)
        return;
    if (layer->mouseEnabled()) {
        removeEventListener(PointerEvent::MOUSE_OVER, this, &Feature::onMouseOver);
        removeEventListener(PointerEvent::MOUSE_OUT, this, &Feature::onMouseOut);
        removeEventListener(PointerEvent::ROLL_OVER, this, &Feature::onRollOver);
        removeEventListener(PointerEvent::ROLL_OUT, this, &Feature::onRollOut);
        removeEventListener(PointerEvent::MOUSE_MOVE, this, &Feature::onMouseMove);
    }
    // Outside the mouse test on purpose of the order here: whatever the layer's mouse state, a
    // feature that is hidden or destroyed also leaves the selection.
    if (IMapView* container = mapView(); container && container->selectionManager())
        container->selectionManager()->removeSelectable(this);
}

void Feature::dispatchFeatureEvent(const QString& type, PointerEvent& pointer)
{
    // The widget and not the feature sends these events, so one listener on the widget hears of
    // all the features on its layers. Without a widget nothing is sent.
    if (IMapView* container = mapView()) {
        FeatureEvent event(type, this, &pointer);
        container->dispatchEvent(event);
    }
}

void Feature::onMouseOver(PointerEvent& event)
{
    dispatchFeatureEvent(FeatureEvent::ON_FEATURE_MOUSE_OVER, event);
}

void Feature::onMouseOut(PointerEvent& event)
{
    dispatchFeatureEvent(FeatureEvent::ON_FEATURE_MOUSE_OUT, event);
}

void Feature::onRollOver(PointerEvent& event)
{
    dispatchFeatureEvent(FeatureEvent::ON_FEATURE_ROLL_OVER, event);
}

void Feature::onRollOut(PointerEvent& event)
{
    dispatchFeatureEvent(FeatureEvent::ON_FEATURE_ROLL_OUT, event);
}

void Feature::onMouseMove(PointerEvent& event)
{
    // The first geometry alone decides: if it is a text, moves over the feature are not reported,
    // while the over, out and roll events still are.
    if (const Geometry* first = getGeometryAt(0);
        first && (first->geometryType() == GeometryType::TEXT || first->geometryType() == GeometryType::RICH_TEXT))
        return;
    dispatchFeatureEvent(FeatureEvent::ON_FEATURE_MOUSE_MOVE, event);
}

void Feature::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    // Turns Qt's hover into the event that onRollOver listens for. It goes through the feature's
    // own dispatcher, so with the listeners removed the widget hears nothing of it.
    PointerEvent pointer(PointerEvent::ROLL_OVER, event->pos(), event->scenePos(),
                         event->modifiers().testFlag(Qt::ShiftModifier));
    dispatchEvent(pointer);
}

void Feature::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    PointerEvent pointer(PointerEvent::ROLL_OUT, event->pos(), event->scenePos(),
                         event->modifiers().testFlag(Qt::ShiftModifier));
    dispatchEvent(pointer);
}

void Feature::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (!m_hasContextMenu) {
        // An ignored context menu event is offered by the scene to the items underneath.
        event->ignore();
        return;
    }
    QMenu menu;
    QAction* copy = menu.addAction(COPY_SNAP_GEOMETRY);
    // exec() waits until the menu closes and returns null if it was dismissed, in which case
    // nothing is copied.
    if (menu.exec(event->screenPos()) == copy)
        copySnapGeometry();
}

void Feature::onModification(const VectorLayerEventType& type)
{
    IVectorLayer* layer = getParentLayer();
    if (!layer) {
        DebugLogger::error(QStringLiteral("Impossible de déterminer le layer parent"), this,
                           QStringLiteral("onModification"));
        return;
    }
    layer->onModification(type);
}

void Feature::calculateShapeInformations()
{
    IMapView* container = mapView();
    if (!container)
        return;
    // The measures are worked out only if somebody listens, so without a listener
    // m_shapeInformations keeps its earlier values.
    if (container->hasEventListener(ShapeInformationsEvent::SHAPE_INFORMATIONS)) {
        m_shapeInformations = ShapeInformations(surface(), perimeter(), getEnvelope());
        ShapeInformationsEvent event(ShapeInformationsEvent::SHAPE_INFORMATIONS, m_shapeInformations);
        container->dispatchEvent(event);
    }
    IVectorLayer* layer = getParentLayer();
    // Independent of the event above: a widget that listens only for the cumulated values gets
    // them without this feature being measured on its own.
    if (layer && layer->isBasicVectorLayer()
        && container->hasEventListener(ShapeInformationsEvent::SHAPE_INFORMATIONS_CUMUL)) {
        ShapeInformationsEvent event(ShapeInformationsEvent::SHAPE_INFORMATIONS_CUMUL,
                                     layer->getAllFeaturesCumulShapeInformations());
        container->dispatchEvent(event);
    }
}

// --- Style ---

void Feature::modifyFillColor(quint32 color)
{
    IMapView* container = mapView();
    for (Geometry* geometry : m_geometries) {
        const GeometryStyle previous = effectiveStyle(geometry, container);
        // A new style is built instead of changing the old one; only the opacity of the fill is
        // carried over.
        const GeometryStyle style(color, previous.fill()->opacity(), color);
        geometry->setFinalGeometryStyle(&style);
    }
}

void Feature::modifyLineWidth(int width)
{
    IMapView* container = mapView();
    for (Geometry* geometry : m_geometries) {
        const GeometryStyle previous = effectiveStyle(geometry, container);
        const quint32 fill = previous.fill()->color();
        // The line takes the fill's colour, and from the previous style only the fill's colour and
        // opacity remain.
        const GeometryStyle style(fill, previous.fill()->opacity(), fill, width, 1);
        geometry->setFinalGeometryStyle(&style);
    }
}

// --- Life off its layer ---

void Feature::release()
{
    // m_retained counts the holders, and a release without a holder is ignored, so the count does
    // not go below 0. From 2 it drops to 1 and stops; from 1 it reaches 0 and goes on, but only
    // for a feature that has no parent item, since one on display is still in use.
    if (m_retained == 0 || --m_retained > 0 || parentItem())
        return;
    // The selection manager adopted it when it joined a layer.
    if (auto* owner = dynamic_cast<ISelectionManager*>(parent()))
        owner->releaseWhenUnreachable(this);
}

// --- Copy and destruction ---

Feature* Feature::clone()
{
    // The constructor puts the copy under the layer's node, but the layer does not list it until
    // addFeature is called.
    auto* copy = new Feature(getParentLayer());
    IMapView* container = mapView();
    const bool snap = isSnap();
    // Walks a copy of the list, because a geometry's clone can be built with this feature as its
    // parent, as the ellipse's is, and may join the list meanwhile. setParentFeature below then
    // moves it to the copy.
    const QList<Geometry*> sources = m_geometries;
    for (Geometry* source : sources) {
        Geometry* geometry = source->clone();
        if (!geometry)
            continue;
        geometry->setParentFeature(copy);
        if (snap && container)
            geometry->setFinalGeometryStyle(container->defaultGeometryStyle());
    }
    return copy;
}

void Feature::destroy()
{
    while (!m_geometries.isEmpty()) {
        Geometry* geometry = m_geometries.first();
        geometry->destroy();
        // Unlisted before it is deleted, so the list does not hold a deleted geometry at any
        // moment.
        removeGeometry(geometry);
        delete geometry;
    }
    IVectorLayer* layer = getParentLayer();
    if (m_editionFeatures) {
        const QList<QPointer<Feature>> handles = *m_editionFeatures;
        // Emptied before the layer is called, so that the removal of this feature at the end finds
        // no handles left and does not delete them a second time.
        m_editionFeatures.reset();
        for (const QPointer<Feature>& handle : handles) {
            if (!handle)
                continue;
            if (layer)
                layer->removeFeature(handle.data());
            handle->deleteLater();
        }
    }
    // Comes before the removal, because it still needs the layer to reach the selection manager.
    removeListeners();
    // The object itself lives on; a basic vector layer hands it to the selection manager, which
    // decides when it can go.
    if (layer)
        layer->removeFeature(this);
}

// --- Vertex handles ---

Feature* Feature::createEditionFeature(Geometry* geometry, const PointPtr& vertex, int index)
{
    // Null also means that the vertex already has a handle; a caller that wants the existing one
    // has to look it up, as createEditionFeatureFromPointReference does.
    IVectorLayer* layer = getParentLayer();
    if (!geometry || !vertex || hasEditionFeature(geometry, vertex) || isEdition() || !layer
        || !layer->isBasicVectorLayer())
        return nullptr;
    auto* handle = new Feature(layer);
    layer->addFeature(handle);
    // The handle gets a clone of the vertex, so moving the handle does not move the vertex by
    // itself. The link to the real vertex is kept in m_editionPointReference.
    auto* point = new PointGeometry(handle, {vertex->clone()});
    point->setCursor(Qt::PointingHandCursor);
    // Geometries join the handle through their constructor, so the order counts: the point has to
    // be geometry 0, where getEditionFeatureFromGeometryAndPointIndexes looks for it.
    new LineStringGeometry(handle);
    handle->m_editionFeatureParent = this;
    if (index == -1)
        index = geometry->getPointSysIndex(*vertex);
    handle->m_editionPointReference = PointReference(vertex, geometry, index);
    if (!m_editionFeatures)
        m_editionFeatures.emplace();
    m_editionFeatures->append(handle);
    layer->paint(QList<Feature*>{handle});
    return handle;
}

void Feature::createEditionFeatures()
{
    if (isEdition())
        return;
    const QList<Geometry*> geometries = m_geometries;
    for (Geometry* geometry : geometries) {
        const PointList vertices = geometry->pointsSys();
        // Vertices that already have a handle are passed over, so calling this again adds only the
        // missing ones.
        for (int i = 0; i < vertices.size(); ++i)
            if (!hasEditionFeature(geometry, vertices[i]))
                createEditionFeature(geometry, vertices[i], i);
    }
}

Feature* Feature::createEditionFeatureFromPointReference(const PointReference& reference)
{
    Geometry* geometry = reference.parentGeometry.data();
    // The vertex is looked up again by its index, and the point stored in the reference is not
    // used. A geometry that is gone or an index without a vertex ends in null.
    const PointPtr vertex = geometry ? geometry->getPointSysAt(reference.index) : PointPtr();
    if (!vertex)
        return nullptr;
    Feature* handle = createEditionFeature(geometry, vertex, reference.index);
    // No new handle may mean that the vertex already has one, which is then returned without a
    // redraw.
    if (!handle)
        return isEdition() ? nullptr : getEditionFeature(geometry, vertex);
    redrawMe();
    return handle;
}

bool Feature::hasEditionFeatures() const
{
    const std::optional<QList<Feature*>> handles = editionFeatures();
    return handles && !handles->isEmpty();
}

bool Feature::hasEditionFeature(const Geometry* geometry, const PointPtr& vertex) const
{
    return getEditionFeature(geometry, vertex) != nullptr;
}

Feature* Feature::getEditionFeature(const Geometry* geometry, const PointPtr& vertex) const
{
    if (!m_editionFeatures || !vertex)
        return nullptr;
    for (const QPointer<Feature>& handle : *m_editionFeatures) {
        if (!handle || !handle->m_editionPointReference)
            continue;
        const PointReference& reference = *handle->m_editionPointReference;
        // Compares the vertex object and not its coordinates, so two vertices at the same place
        // each have their own handle.
        if (reference.parentGeometry.data() == geometry && reference.point == vertex)
            return handle.data();
    }
    return nullptr;
}

Feature* Feature::getEditionFeatureAt(int index) const
{
    const std::optional<QList<Feature*>> handles = editionFeatures();
    if (!handles || index < 0 || index >= handles->size())
        return nullptr;
    return handles->at(index);
}

Feature* Feature::getEditionFeatureFromGeometryAndPointIndexes(int geometryIndex, const Point& point) const
{
    const Geometry* geometry = getGeometryAt(geometryIndex);
    if (!geometry)
        return nullptr;
    PointPtr vertex;
    for (const PointPtr& p : geometry->pointsSys())
        if (p && p->sameCoordinates(point)) {
            // The first vertex at these coordinates is taken, even if a later one lies at the same
            // place.
            vertex = p;
            break;
        }
    if (!vertex)
        return nullptr;
    for (Feature* handle : editionFeatures().value_or(QList<Feature*>())) {
        const Geometry* own = handle->getGeometryAt(0);
        const PointPtr first = own ? own->getPointSysAt(0) : PointPtr();
        // Matches by where the handle stands now and not by its reference, so a handle that was
        // moved away from its vertex is not found.
        if (first && first->sameCoordinates(*vertex))
            return handle;
    }
    return nullptr;
}

QStringList Feature::deleteEditionFeatures(bool all)
{
    QStringList selectedGuids;
    if (!m_editionFeatures)
        return selectedGuids;
    QList<Feature*> doomed;
    // Selected handles stay unless all is set, so the returned guids, those of deleted handles
    // that were selected, are empty without it. The handles are collected first, because deleting
    // them shortens the list.
    for (Feature* handle : editionFeatures().value_or(QList<Feature*>()))
        if (all || !handle->isSelected())
            doomed.append(handle);
    for (Feature* handle : doomed)
        if (handle->isSelected())
            selectedGuids.append(handle->guid());
    for (Feature* handle : doomed)
        if (handle->isSelected())
            handle->deselect();
    for (Feature* handle : doomed)
        deleteEditionFeature(handle, true);
    if (m_editionFeatures && !hasEditionFeatures())
        m_editionFeatures.reset();
    return selectedGuids;
}

QString Feature::deleteEditionFeature(Feature* editionFeature, bool notify)
{
    if (!m_editionFeatures || !editionFeature)
        return QString();
    // A feature that is not one of this feature's handles gives an empty guid and is left
    // untouched.
    const qsizetype position = m_editionFeatures->indexOf(QPointer<Feature>(editionFeature));
    if (position < 0)
        return QString();
    if (IVectorLayer* layer = getParentLayer())
        layer->removeFeature(editionFeature, notify);
    m_editionFeatures->removeAt(position);
    const QString guid = editionFeature->guid();
    // Nothing keeps a handle once it is off its layer.
    editionFeature->deleteLater();
    return guid;
}

QStringList Feature::deleteEditionFeaturesOnEverythingButMe()
{
    IVectorLayer* layer = getParentLayer();
    return layer ? layer->removeAllEditionFeatures(this) : QStringList();
}

// --- Searches ---

PointReference Feature::hasPointAroundPointView(const QPointF& p) const
{
    Geometry::PointAround best;
    for (Geometry* geometry : m_geometries) {
        const Geometry::PointAround found = geometry->hasPointAroundPointView(p);
        // A strict comparison, so of two geometries with equally near vertices the first one is
        // kept.
        if (found.point && found.distance < best.distance)
            best = found;
    }
    if (!best.point)
        return PointReference();
    return PointReference(best.point, best.geometry, best.index);
}

QList<Geometry::Segment> Feature::getIntersectingSegments(const QPointF& p) const
{
    QList<Geometry::Segment> segments;
    for (Geometry* geometry : m_geometries)
        segments += geometry->getIntersectingSegments(p);
    return segments;
}

QList<Geometry::Segment> Feature::getIntersectingSegmentsSys(const QPointF& p, double scale) const
{
    QList<Geometry::Segment> segments;
    for (Geometry* geometry : m_geometries)
        segments += geometry->getIntersectingSegmentsSys(p, scale);
    return segments;
}

std::optional<PointReference> Feature::getClosestPointOnASegment(const QPointF& p) const
{
    // The point is in view coordinates, so the tolerances apply as they are, with scale 1.
    return closestPointOnSegments(getIntersectingSegments(p), p, 1);
}

std::optional<PointReference> Feature::getClosestPointOnASegmentSys(const QPointF& p, double scale) const
{
    return closestPointOnSegments(getIntersectingSegmentsSys(p, scale), p, scale);
}

std::optional<PointReference> Feature::closestPointOnSegments(const QList<Geometry::Segment>& segments,
                                                              const QPointF& p, double scale) const
{
    // The scale brings both tolerances into the units of p: at 2 map units per pixel they are
    // doubled, and so cover the same distance on the screen.
    const double keepAway = SEGMENT_END_TOLERANCE * scale;
    const double lineTolerance = Geometry::DEFAULT_MINIMUM_SEGMENT_TOLERANCE * scale;
    std::optional<PointReference> result;
    double best = std::numeric_limits<double>::infinity();
    for (const Geometry::Segment& segment : segments) {
        const QPointF pa = p - segment.a;
        const QPointF ba = segment.b - segment.a;
        // Too close to either end no edge point is offered, which leaves that place to the vertex
        // itself.
        if (std::hypot(pa.x(), pa.y()) < keepAway || std::hypot(p.x() - segment.b.x(), p.y() - segment.b.y()) < keepAway)
            continue;
        const double length = std::hypot(ba.x(), ba.y());
        // A segment whose ends coincide has no direction, and the division below would be by zero.
        if (length == 0)
            continue;
        const QPointF u = ba / length;
        // For a segment from (0, 0) to (10, 0) and p at (4, 3), t is 4 and q is (4, 0); dot is 40,
        // and d is the root of 25 - 1600 / 100, which is 3.
        const double t = u.x() * pa.x() + u.y() * pa.y();
        const QPointF q = segment.a + t * u;
        const double dot = pa.x() * ba.x() + pa.y() * ba.y();
        // When p lies on the line, rounding can make the difference slightly negative, and the
        // root would not be a number; the maximum with 0 prevents that.
        const double d = std::sqrt(std::max(0.0, pa.x() * pa.x() + pa.y() * pa.y() - dot * dot / (length * length)));
        if (d < lineTolerance && d < best) {
            best = d;
            // The reference holds a new point that belongs to no geometry, and its index is that
            // of the segment.
            result = PointReference(Point::create(q), segment.geometry, segment.index);
        }
    }
    return result;
}

PointPtr Feature::getPointFromCoordinates(const Point& point) const
{
    for (Geometry* geometry : m_geometries)
        for (const PointPtr& vertex : geometry->pointsSys())
            if (vertex && vertex->sameCoordinates(point))
                return vertex;
    return {};
}

// --- Moving vertices ---

void Feature::addOffsetToSysPoints(const QPointF& offset)
{
    // A feature that is not selected stays where it is. Only the points are passed on, so this
    // feature's cached envelope remains until redrawMe() or resetEnveloppe() drops it.
    if (!m_isSelected)
        return;
    for (Geometry* geometry : m_geometries)
        Geometry::addOffsetToPointArray(geometry->pointsSys(), offset);
}

void Feature::transformGeometries(const QTransform& matrix)
{
    for (Geometry* geometry : m_geometries) {
        // Works whether or not the feature is selected, unlike addOffsetToSysPoints, and marks
        // each geometry as edited. Each type of geometry transforms itself, as an ellipse also has
        // sizes to scale.
        geometry->transformMe(matrix);
        geometry->setIsEdited(true);
    }
}

EventDispatcher* Feature::eventParent() const
{
    return DisplayNode::eventParentOf(this);
}
