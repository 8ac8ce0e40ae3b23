/*
 * Moves features between the layer's list, the graphics scene and the selection manager, and tells
 * the widget's listeners about it. Adding lists a feature, registers it, gives it an owner object
 * and puts it under the feature node; removing takes it off the list and the display and leaves
 * its end to the selection manager. Removals of many features run between beginSceneExits and
 * endSceneExits, which must come in pairs. While the map is dragged only the layer's position
 * changes, and the end of the pan or of a rendering puts it back to the origin.
 */
#include "mapcore/vector/BasicVectorLayer.h"

#include "mapcore/commands/CommandManager.h"
#include "mapcore/commands/DeleteFeatureCommand.h"
#include "mapcore/commands/DeleteFeatureMacroCommand.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/FeatureEvent.h"
#include "mapcore/vector/FeatureHashMap.h"
#include "mapcore/render/IRenderer.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/vector/ISelectionManager.h"
#include "mapcore/vector/VectorLayerEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/log/TraceLogger.h"

#include <QElapsedTimer>
#include <QGraphicsScene>

#include <utility>

namespace {
// An option that was not given counts as false, so a layer has a role only when its options ask
// for it.
bool flag(const MapTypeOptions& options, const QString& key)
{
    const QVariant v = options.getValue(key);
    return v.isValid() && v.toBool();
}
}

BasicVectorLayer::BasicVectorLayer(IMapView* container, const MapTypeOptions& options,
                                   const std::optional<MapExtent>&, IRequestHandler*)
    : VectorLayer(container, options)
{
    enableMouseEvents();
    m_isSnapLayer = flag(options, MapTypeOptions::SNAP_LAYER);
    m_isModGeomLayer = flag(options, MapTypeOptions::MOD_GEOM_LAYER);
    m_isSelection = flag(options, MapTypeOptions::SELECTION_LAYER);
    const QVariant name = options.getValue(MapTypeOptions::NAME);
    if (name.isValid())
        setLayerName(name.toString());
    const QVariant initial = options.getValue(MapTypeOptions::INITIAL_FEATURES);
    // An absent option gives an invalid variant, which converts to nothing, so the loop is
    // skipped. During construction the call reaches this class's addFeature, not an override in a
    // derived class.
    if (initial.canConvert<QList<Feature*>>())
        for (Feature* f : initial.value<QList<Feature*>>())
            if (f)
                addFeature(f);
}

void BasicVectorLayer::setExtent(const MapExtent&)
{
    paint();
}

void BasicVectorLayer::paint(const std::optional<QList<Feature*>>& features)
{
    VectorLayer::paint(features);
    if (!renderer() || !MapLayer::isVisible())
        return;
    QElapsedTimer timer;
    timer.start();
    renderer()->paint(this, features);
    TraceLogger::write(QStringLiteral("BasicVectorLayer::paint: ") + QString::number(timer.elapsed()));
}

void BasicVectorLayer::addFeature(Feature* feature)
{
    if (!feature)
        return;
    listFeature(feature);
    // A feature that already names a living layer keeps it, even if it is another one. Only the
    // reference is set here, because the display parent follows below.
    if (!feature->getParentLayer())
        feature->setParentLayerReference(this);
    IMapView* container = mapView();
    if (container && container->selectionManager()) {
        container->selectionManager()->getFeatureHashMap().addFeature(feature);
        // The guid map keeps every feature findable; a feature taken off its layer
        // lives on under the selection manager until nothing can bring it back.
        feature->setParent(container->selectionManager()->featureOwner());
    }
    feature->setParentItem(getFeatureNode());
    if (container) {
        // Sent last, so that a listener finds the feature already listed, registered and on
        // display.
        FeatureEvent added(FeatureEvent::ON_FEATURE_ADDED, feature);
        container->dispatchEvent(added);
    }
    markImageStale();
}

void BasicVectorLayer::removeFeature(Feature* feature, bool notify)
{
    if (!feature) {
        DebugLogger::error(NO_FEATURE, this, "removeFeature");
        return;
    }
    // The notice goes out before the feature leaves, so a listener that looks at the layer
    // meanwhile still finds it there.
    if (notify)
        onModification(VectorLayerEventType::GEOMETRY);
    // Its vertex handles are features of their own on its layer and go first; true takes the
    // selected ones as well.
    if (feature->hasEditionFeatures())
        feature->deleteEditionFeatures(true);
    // Being listed is the test of membership: a second removal of the same feature ends here,
    // logged, and leaves display and ownership alone.
    if (!unlistFeature(feature)) {
        DebugLogger::error(NOT_IN_LAYER, this, "removeFeature");
        return;
    }
    if (feature->parentItem() == getFeatureNode()) {
        leaveDisplay(feature);
    } else if (feature->parentItem()) {
        leaveDisplay(feature);
        if (IMapView* container = mapView()) {
            FeatureEvent removed(FeatureEvent::ON_FEATURE_REMOVED, feature);
            container->dispatchEvent(removed);
        }
    } else {
        DebugLogger::error(NOT_A_CHILD, this, "removeFeature");
    }
    // The feature is not deleted here, since it may still be wanted off its layer; the selection
    // manager, which took it over in addFeature, decides when it ends.
    if (IMapView* container = mapView(); container && container->selectionManager())
        container->selectionManager()->releaseWhenUnreachable(feature);
    markImageStale();
}

void BasicVectorLayer::leaveDisplay(Feature* feature)
{
    // Clearing the parent only makes it a top-level item of the same scene, so it has to be
    // removed from the scene as well, now or at the end of the batch.
    feature->setParentItem(nullptr);
    if (m_sceneExits > 0)
        m_leaving.append(feature);
    else if (feature->scene())
        feature->scene()->removeItem(feature);
}

void BasicVectorLayer::beginSceneExits()
{
    // A count and not a flag, so that pairs can nest: after two begins the first end goes from 2
    // to 1 and returns, and the second reaches 0 and empties the waiting list.
    ++m_sceneExits;
}

void BasicVectorLayer::endSceneExits()
{
    if (--m_sceneExits > 0)
        return;
    // The scene keeps its items in lists sorted by address, and features are
    // made in list order: leaving last first, each leaves from the lists' end.
    const QList<QPointer<Feature>> leaving = std::exchange(m_leaving, {});
    for (qsizetype i = leaving.size() - 1; i >= 0; --i) {
        Feature* f = leaving[i].data();
        // A feature deleted meanwhile reads as null, and one that has a parent item again is back
        // on display and stays. A feature noted twice has no scene left the second time.
        if (f && !f->parentItem() && f->scene())
            f->scene()->removeItem(f);
    }
}

void BasicVectorLayer::onModification(const VectorLayerEventType& type)
{
    IMapView* container = mapView();
    if (m_isSnapLayer || !container)
        return;
    // The first role that fits names the event, so a layer with both flags reports as a geometry
    // modification layer.
    const QString eventType = m_isModGeomLayer ? VectorLayerEvent::ON_MOD_GEOM_LAYER_MODIFICATION
                              : m_isSelection  ? VectorLayerEvent::ON_SELECTION_LAYER_MODIFICATION
                                               : VectorLayerEvent::ON_DRAW_LAYER_MODIFICATION;
    if (!container->hasEventListener(eventType))
        return;
    VectorLayerEvent event(eventType, id(), type);
    container->dispatchEvent(event);
}

void BasicVectorLayer::show()
{
    VectorLayer::show();
    for (Feature* f : getFeatures())
        f->setVisible(true);
    // A snap layer passes this test too, but onModification then stays silent for it.
    if (!m_isSelection && !m_isModGeomLayer)
        onModification(VectorLayerEventType::VISIBILITY);
    if (IMapView* container = mapView(); container && container->selectionManager())
        container->selectionManager()->onSelectionChanged();
}

void BasicVectorLayer::hide()
{
    VectorLayer::hide();
    // Feature::setVisible(false) also takes the feature out of the selection, so the selection
    // manager is told of the change below, after the loop.
    for (Feature* f : getFeatures())
        f->setVisible(false);
    if (!m_isSelection && !m_isModGeomLayer)
        onModification(VectorLayerEventType::VISIBILITY);
    if (IMapView* container = mapView(); container && container->selectionManager())
        container->selectionManager()->onSelectionChanged();
}

void BasicVectorLayer::destroy()
{
    MapLayer::destroy();
    IMapView* container = mapView();
    ISelectionManager* selection = container ? container->selectionManager() : nullptr;
    beginSceneExits();
    while (!getFeatures().isEmpty()) {
        Feature* f = getFeatures().first();
        // Deselected while its geometries still exist, since destroy() deletes them first.
        if (selection && f->isSelected())
            selection->removeSelectable(f);
        // Destroying a feature removes its vertex handles too, so the list can shrink by several
        // entries at once. Only an unchanged size with the same feature in front means that it
        // stayed, and the loop would then never end.
        const qsizetype before = getFeatures().size();
        f->destroy();
        // A feature that did not leave the list on its own is taken out here, once.
        if (getFeatures().size() == before && !getFeatures().isEmpty() && getFeatures().first() == f)
            unlistFeature(f);
    }
    endSceneExits();
    // Gone with the layer: nothing is to be told of its deleted features any more.
    for (const QString& guid : takeDeletedFeatureReferences())
        if (selection)
            selection->releaseWhenUnreachable(selection->getFeatureHashMap().getFeatureByGuid(guid));
    if (selection)
        selection->onSelectionChanged();
}

void BasicVectorLayer::removeAllFeatures(CommandManager* commandManager, bool registerCommand)
{
    if (getFeatures().isEmpty()) {
        DebugLogger::info(EMPTY_LAYER, this, "removeAllFeatures");
        return;
    }
    IMapView* container = mapView();
    ISelectionManager* selection = container ? container->selectionManager() : nullptr;
    auto macro = std::make_shared<DeleteFeatureMacroCommand>(commandManager);
    // All commands are made before the first one runs, because running them shortens the list
    // walked here. They hold guids and not pointers.
    for (Feature* f : getFeatures())
        macro->addCommand(std::make_shared<DeleteFeatureCommand>(selection, commandManager, f->guid()));
    beginSceneExits();
    macro->execute();
    endSceneExits();
    // The macro has already run when it is registered, as one entry for the whole removal.
    if (registerCommand && commandManager)
        commandManager->addCommand(macro);
    if (!m_isSelection && container) {
        VectorLayerEvent event(VectorLayerEvent::ON_REMOVE_ALL_FEATURE, QString(), VectorLayerEventType::GEOMETRY);
        container->dispatchEvent(event);
    }
}

void BasicVectorLayer::removeAllFeaturesBulk(bool repaint)
{
    beginSceneExits();
    while (!getFeatures().isEmpty()) {
        Feature* f = getFeatures().first();
        const qsizetype before = getFeatures().size();
        // No notice and no command for each feature, so unlike removeAllFeatures this leaves
        // nothing to undo.
        removeFeature(f, false);
        // Each pass has to shorten the list for the loop to end, so a feature that is still listed
        // is taken out directly.
        if (getFeatures().size() == before)
            unlistFeature(f);
    }
    endSceneExits();
    if (repaint)
        paint();
}

void BasicVectorLayer::setFeaturesMouseEnabled(bool enabled)
{
    for (Feature* f : getFeatures())
        for (Geometry* g : f->geometries())
            g->setMouseEnabled(enabled);
}

void BasicVectorLayer::disableMouseEvents()
{
    // Switched off at count 7, the geometries are passed over by later pan steps until the count
    // moves on, to 8 for instance, and then they are walked again.
    if (m_mouseOffAt != drawingChanges()) {
        setFeaturesMouseEnabled(false);
        m_mouseOffAt = drawingChanges();
    }
    m_mouseEnabled = false;
    setAcceptHoverEvents(false);
    setAcceptedMouseButtons(Qt::NoButton);
}

void BasicVectorLayer::enableMouseEvents()
{
    // Forgetting the count makes the next switch-off walk the geometries even if the drawing has
    // not changed since.
    m_mouseOffAt.reset();
    setFeaturesMouseEnabled(true);
    m_mouseEnabled = true;
}

void BasicVectorLayer::onMapPanned(MapEvent& event)
{
    if (renderer() && renderer()->isRendering())
        renderer()->setIsStopRendering(true);
    disableMouseEvents();
    // Each delta is a step that adds to the position: (3, 0) and then (2, 0) bring a layer from
    // the origin to (5, 0), until onMapStopPanning resets it.
    if (event.panDelta)
        setPos(pos() + *event.panDelta);
}

void BasicVectorLayer::onMapStopPanning(MapEvent&)
{
    setPos(0, 0);
}

void BasicVectorLayer::onMapZoomed(MapEvent&)
{
    if (renderer() && renderer()->isRendering())
        renderer()->setIsStopRendering(true);
}

void BasicVectorLayer::onRenderFinished(Event&)
{
    setPos(0, 0);
}
