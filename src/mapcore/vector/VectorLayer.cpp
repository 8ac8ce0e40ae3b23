#include "mapcore/vector/VectorLayer.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/render/HitTest.h"
#include "mapcore/render/IRenderer.h"
#include "mapcore/vector/LayerFeatureNode.h"
#include "mapcore/render/LayerImageNode.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/render/RendererFactory.h"
#include "mapcore/render/SurfaceLookup.h"
#include "protocol/log/DebugLogger.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <functional>
#include <utility>

VectorLayer::VectorLayer(IMapView* container, const MapTypeOptions& options)
    : MapLayer(container), m_image(this)
{
    setRenderer(options.getValue(MapTypeOptions::RENDERER).toString());
    m_image.setShownListener([this] { markShown(); });
    // The pan is seen through the position changes.
    setFlag(ItemSendsGeometryChanges, true);
    m_featureNode = new LayerFeatureNode(this);
    m_featureNode->setChildrenListener([this] { noteChildrenChange(); });
    m_image.setContentNode(m_featureNode);
    m_imageNode = std::make_unique<LayerImageNode>(this);
    if (container) {
        container->addEventListener(MapEvent::PANNED, this, &VectorLayer::onMapPanned);
        container->addEventListener(MapEvent::STOP_PANNING, this, &VectorLayer::onMapStopPanning);
        container->addEventListener(MapEvent::ZOOMED, this, &VectorLayer::onMapZoomed);
    }
}

VectorLayer::~VectorLayer()
{
    // Ends a pan first: the image node leaves its parent and the scene, and is then the layer's
    // alone to delete.
    setPanMode(false);
    // Its features go with it, after this layer is no longer one.
    m_featureNode->setChildrenListener(nullptr);
    if (m_imageNode)
        m_imageNode->detach();
    if (IMapView* container = mapView())
        container->removeEventListenersOf(this);
    // The renderer's listeners and tick go before the features it refers to.
    m_renderer.reset();
}

void VectorLayer::setRenderer(const QString& name)
{
    // The old renderer loses this layer's listeners before it is replaced. A null result is coped
    // with: the extent and image sizes then use a buffer of 1, and paint() logs an error.
    if (m_renderer)
        m_renderer->removeEventListenersOf(this);
    m_renderer = RendererFactory::createRenderer(mapView(), name);
    listenToRenderer();
}

void VectorLayer::listenToRenderer()
{
    if (m_renderer)
        m_renderer->addEventListener(RendererConstants::RENDERING_FINISHED, this, &VectorLayer::onRenderFinished);
}

QGraphicsItem* VectorLayer::getFeatureNode()
{
    return m_featureNode;
}

void VectorLayer::noteChildrenChange()
{
    m_image.noteChange();
    ++m_drawingChanges;
}

void VectorLayer::show()
{
    MapLayer::show();
    paint();
}

void VectorLayer::destroy()
{
    MapLayer::destroy();
    // A copy, since destroying a feature may change the list being walked.
    const QList<Feature*> features = getFeatures();
    for (Feature* f : features)
        if (f)
            f->destroy();
}

QRectF VectorLayer::getContainerEnvelope() const
{
    IMapView* container = mapView();
    if (!container)
        return QRectF();
    return container->getEnvelope(m_renderer ? m_renderer->buffer() : 1);
}

QList<Feature*> VectorLayer::getFeaturesInExtent() const
{
    QList<Feature*> result;
    const QRectF envelope = getContainerEnvelope();
    for (Feature* f : getFeatures()) {
        // A feature without an envelope is left out.
        const std::optional<QRectF> e = f->getEnvelope();
        if (e && e->intersects(envelope))
            result.append(f);
    }
    return result;
}

QList<Feature*> VectorLayer::getNonEditionFeatures(bool visibleOnly) const
{
    QList<Feature*> result;
    for (Feature* f : getFeatures())
        if (!f->isEdition() && (!visibleOnly || f->isVisible()))
            result.append(f);
    return result;
}

QList<Feature*> VectorLayer::getIntersectingFeatures(QGraphicsItem* shape, bool throughEditionFeatures)
{
    QList<Feature*> result;
    for (Feature* f : getFeatures()) {
        if (!f->isVisible())
            continue;
        if (!throughEditionFeatures) {
            if (HitTest::complexHitTestObject(f, shape, 5))
                result.append(f);
            continue;
        }
        // Here the edition features are tested in place of the feature, yet the feature they
        // belong to is what gets returned; one without any is skipped.
        const std::optional<QList<Feature*>> handles = f->editionFeatures();
        if (!handles)
            continue;
        for (Feature* handle : *handles)
            if (handle && HitTest::complexHitTestObject(handle, shape, 5))
                result.append(f);
    }
    return result;
}

QList<PointReference> VectorLayer::getIntersectingPoints(QGraphicsItem* shape)
{
    QList<PointReference> result;
    if (!shape)
        return result;
    // The pixel vertices are in the widget's coordinates; the test runs in the scene's.
    const QRectF box = HitTest::sceneBounds(shape);
    IMapView* container = mapView();
    const QPointF origin = container ? container->viewNode()->scenePos() : QPointF();
    for (Feature* f : getFeatures()) {
        // The hit test first sorts out whole features, then the vertices are tested against the
        // shape's bounding box. With the view node at (100, 50), a vertex at (10, 20) is tested at
        // (110, 70) but reported as (10, 20).
        if (!f->isVisible() || f->isEdition() || !HitTest::complexHitTestObject(f, shape, 5))
            continue;
        for (Geometry* g : f->geometries()) {
            const QList<QPointF>& view = g->pointsView();
            for (int i = 0; i < view.size(); ++i)
                if (box.contains(view[i] + origin))
                    result.append(PointReference(Point::create(view[i]), g, g->sysIndexOfViewIndex(i)));
        }
    }
    return result;
}

void VectorLayer::addDeletedFeatureReference(const QString& guid)
{
    // The set answers quickly whether a guid is known and the list keeps the order of arrival;
    // both must change together.
    if (m_deletedGuids.contains(guid))
        return;
    m_deletedGuids.insert(guid);
    m_deleted.append(guid);
}

void VectorLayer::removeDeletedFeatureReference(const QString& guid)
{
    if (m_deletedGuids.remove(guid))
        m_deleted.removeOne(guid);
}

void VectorLayer::listFeature(Feature* feature)
{
    // A feature can be listed several times; m_listed holds the count, and unlistFeature takes
    // back one listing per call.
    m_features.append(feature);
    ++m_listed[feature];
}

bool VectorLayer::unlistFeature(Feature* feature)
{
    // Removes the earliest listing. While nothing is pending, an entry at the front goes at once,
    // and one at the back does if no other listing of it is left. The rest are counted in
    // m_unlisting and dropped together by the next getFeatures(). Unlisting A from [B, A, C, A] is
    // deferred, since A is still listed once more, and later yields [B, C, A].
    const auto it = m_listed.find(feature);
    if (it == m_listed.end())
        return false;
    if (--*it == 0) {
        m_listed.erase(it);
        // A repaint under way must not reach it: it may be freed before the repaint ends.
        m_image.forget(feature);
    }
    // The ends of the list, where most removals happen, are taken at once.
    if (m_unlisting.isEmpty() && !m_features.isEmpty() && m_features.first() == feature)
        m_features.removeFirst();
    else if (m_unlisting.isEmpty() && !m_features.isEmpty() && m_features.last() == feature &&
             !m_listed.contains(feature))
        m_features.removeLast();
    else
        ++m_unlisting[feature];
    return true;
}

const QList<Feature*>& VectorLayer::getFeatures() const
{
    // Pending removals are applied before the list is seen. The returned reference follows later
    // changes, so a loop that may list or unlist features has to walk a copy.
    applyUnlisting();
    return m_features;
}

void VectorLayer::applyUnlisting() const
{
    if (m_unlisting.isEmpty())
        return;
    // Survivors move down in place and keep their order. data() detaches the list first, so copies
    // held by callers keep their entries. A count of 2 drops the first two entries of that
    // feature; at 0 the mark is erased and later entries stay.
    qsizetype kept = 0;
    Feature** const list = m_features.data();
    for (qsizetype i = 0; i < m_features.size(); ++i) {
        Feature* f = list[i];
        if (const auto it = m_unlisting.find(f); it != m_unlisting.end()) {
            if (--*it == 0)
                m_unlisting.erase(it);
            continue;
        }
        list[kept++] = f;
    }
    m_features.resize(kept);
    m_unlisting.clear();
}

QStringList VectorLayer::takeDeletedFeatureReferences()
{
    // A reference is handed out once; set and list are emptied together, so the same guid can be
    // recorded again.
    m_deletedGuids.clear();
    return std::exchange(m_deleted, {});
}

void VectorLayer::onMapPanned(MapEvent&) {}

void VectorLayer::onMapStopPanning(MapEvent&) {}

void VectorLayer::onMapZoomed(MapEvent&) {}

void VectorLayer::addFeature(Feature*) {}

void VectorLayer::removeFeature(Feature*, bool) {}

void VectorLayer::onModification(const VectorLayerEventType&) {}

void VectorLayer::paint(const std::optional<QList<Feature*>>&)
{
    // Only reports a missing renderer; the pixels come from the overload that takes a painter.
    if (!m_renderer)
        DebugLogger::error(NO_RENDERER, this, "paint");
}

void VectorLayer::onRenderFinished(Event&) {}

bool VectorLayer::mouseEnabled() const
{
    return m_mouseEnabled;
}

QStringList VectorLayer::removeAllEditionFeatures(Feature* spared)
{
    QStringList guids;
    // Deleting edition features can unlist entries of this copy, and those may be freed by the
    // time the loop gets to them. That is why isListed() is asked before a feature is touched.
    const QList<Feature*> features = getFeatures();
    for (Feature* f : features)
        if (f && f != spared && isListed(f))
            guids += f->deleteEditionFeatures(true);
    return guids;
}

ShapeInformations VectorLayer::getAllFeaturesCumulShapeInformations()
{
    // -1 means no measure and stays out of the sums: -1, 10 and 5 give 15, while nothing but -1
    // gives -1. An edition feature counts as its parent, and the set keeps that parent from being
    // added twice.
    double surface = -1;
    double perimeter = -1;
    QSet<const Feature*> counted;
    for (Feature* f : getFeatures()) {
        Feature* measured = f->isEdition() && f->editionFeatureParent() ? f->editionFeatureParent() : f;
        if (counted.contains(measured))
            continue;
        counted.insert(measured);
        const double s = measured->surface();
        if (s != -1)
            surface = (surface == -1 ? 0 : surface) + s;
        const double p = measured->perimeter();
        if (p != -1)
            perimeter = (perimeter == -1 ? 0 : perimeter) + p;
    }
    return ShapeInformations(surface, perimeter);
}

LayerImage::Frame VectorLayer::currentFrame() const
{
    IMapView* container = mapView();
    if (!container || !container->hasExtent())
        return {};
    const MapExtent e = container->getExtent();
    return LayerImage::Frame{e.west, e.north, container->getZoom(), true};
}

QRectF VectorLayer::imageRect() const
{
    IMapView* container = mapView();
    if (!container)
        return QRectF();
    QRectF rect(0, 0, container->mapWidth(), container->mapHeight());
    const double buffer = m_renderer ? m_renderer->buffer() : 1;
    // The renderer paints that far beyond the view; the image keeps it for pans.
    if (buffer != 1 && buffer > 0) {
        // For a buffer of 2 and a view of 800 by 600, 400 and 300 pixels are added on each side,
        // giving 1600 by 1200 from (-400, -300).
        const double dx = buffer * rect.width() / 4;
        const double dy = buffer * rect.height() / 4;
        rect.adjust(-dx, -dy, dx, dy);
    }
    return rect;
}

void VectorLayer::updateImageTarget()
{
    const QRectF rect = imageRect();
    // Qt must hear of new bounds before they take effect, or the scene would go on indexing and
    // repainting the old area; the image node is warned at the same point.
    if (rect != m_image.rect()) {
        prepareGeometryChange();
        m_imageNode->boundsChanging();
    }
    m_image.setTarget(rect, currentFrame());
}

const LayerImage& VectorLayer::layerImage()
{
    // The target is set first, so that settling and validating work on the current rectangle and
    // frame.
    updateImageTarget();
    m_image.settle();
    m_image.validate();
    return m_image;
}

void VectorLayer::beginProgressiveImage(const QList<Feature*>& features)
{
    // Opens a progressive image with the features in the order given; slices are then announced
    // and their items added until endProgressiveImage() closes it and asks for a repaint.
    updateImageTarget();
    QList<QGraphicsItem*> plan;
    plan.reserve(features.size());
    for (Feature* f : features)
        plan.append(f);
    m_image.beginProgressive(plan);
}

void VectorLayer::progressiveSliceStarting()
{
    m_image.sliceStarting();
}

void VectorLayer::progressiveSliceReady(const QList<QGraphicsItem*>& items)
{
    m_image.addReady(items);
}

void VectorLayer::endProgressiveImage()
{
    m_image.endProgressive();
    ++m_drawingChanges;
    markShown();
}

void VectorLayer::markImageStale()
{
    m_image.noteChange();
    ++m_drawingChanges;
    markShown();
}

void VectorLayer::markShown()
{
    // In pan mode the layer has opacity 0 and the image node is what the user sees, so the node
    // needs a repaint of its own.
    update();
    if (m_panMode)
        m_imageNode->update();
}

double VectorLayer::opacity() const
{
    // The real opacity is 0 in pan mode; callers get the one the layer had before or was given
    // since.
    return m_panMode ? m_restOpacity : MapLayer::opacity();
}

bool VectorLayer::hasSelfDrawingNode() const
{
    // The image's last walk saw them, when nothing changed since.
    if (const std::optional<bool> known = m_image.hasSelfDrawingNodes())
        return *known;
    // Texts and other nodes that paint themselves; surfaces are in the image.
    std::function<bool(const QGraphicsItem*)> drawsItself = [&drawsItself](const QGraphicsItem* item) {
        // A hidden node rules out its whole subtree, as Qt hides the children with it. A node with
        // a surface, or without contents, only passes the question on to its children.
        if (!item->isVisible())
            return false;
        if (!SurfaceLookup::of(item) && !(item->flags() & ItemHasNoContents))
            return true;
        const QList<QGraphicsItem*> children = item->childItems();
        return std::any_of(children.begin(), children.end(), drawsItself);
    };
    const QList<QGraphicsItem*> children = childItems();
    return std::any_of(children.begin(), children.end(), drawsItself);
}

void VectorLayer::setPanMode(bool on)
{
    // m_imageNode is null once imageNodeGone() has run, and the mode can no longer change then.
    if (on == m_panMode || !m_imageNode)
        return;
    if (on) {
        // The scene would no longer draw the nodes that paint themselves: those
        // layers keep their nodes drawn during the pan.
        if (!parentItem() || hasSelfDrawingNode())
            return;
        // Saved before it is replaced by 0: the image node takes it now and the layer gets it back
        // afterwards.
        m_restOpacity = QGraphicsObject::opacity();
        m_panMode = true;
        LayerImageNode* node = m_imageNode.get();
        node->setOpacity(m_restOpacity);
        node->setVisible(QGraphicsObject::isVisible());
        node->setZValue(zValue());
        node->setTransform(transform());
        node->setPos(pos());
        // stackBefore() only works between siblings, so the parent is set first; the node then
        // lies just below the layer, at the depth where the layer was drawn.
        node->setParentItem(parentItem());
        node->stackBefore(this);
        // Tells itemChange that this opacity is the layer's own doing; otherwise the 0 would be
        // taken as the new resting opacity and reach the image node.
        m_settingOwnOpacity = true;
        QGraphicsObject::setOpacity(0);
        m_settingOwnOpacity = false;
        return;
    }
    // Cleared first, so that itemChange no longer redirects changes to the image node, opacity
    // included.
    m_panMode = false;
    LayerImageNode* node = m_imageNode.get();
    // Without a parent the node would still be a top-level item of the scene; removing it there
    // leaves it to m_imageNode alone.
    node->setParentItem(nullptr);
    if (node->scene())
        node->scene()->removeItem(node);
    m_settingOwnOpacity = true;
    QGraphicsObject::setOpacity(m_restOpacity);
    m_settingOwnOpacity = false;
}

void VectorLayer::imageNodeGone()
{
    // The pointer is released below, not reset, so this layer does not delete the node.
    m_panMode = false;
    (void)m_imageNode.release();
}

QVariant VectorLayer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    switch (change) {
    case ItemChildAddedChange:
    case ItemChildRemovedChange:
        noteChildrenChange();
        break;
    case ItemPositionHasChanged:
        // A move from (0, 0) to (30, 0) starts the mode, one on to (60, 0) takes the node along,
        // and the return to (0, 0) ends it. A layer that could not enter the mode tries again at
        // its next move.
        if (m_panMode)
            m_imageNode->setPos(value.toPointF());
        setPanMode(!value.toPointF().isNull());
        break;
    case ItemParentChange:
    case ItemSceneChange:
        // Both notices come before the change takes place, while the node still sits beside the
        // layer under the old parent and in the old scene.
        setPanMode(false);
        break;
    case ItemVisibleHasChanged:
        if (m_panMode)
            m_imageNode->setVisible(value.toBool());
        break;
    case ItemZValueHasChanged:
        if (m_panMode)
            m_imageNode->setZValue(value.toDouble());
        break;
    case ItemTransformHasChanged:
        if (m_panMode)
            m_imageNode->setTransform(transform());
        break;
    case ItemOpacityChange:
        // Set from outside during a pan: kept for the image and for the rest.
        if (m_panMode && !m_settingOwnOpacity) {
            m_restOpacity = std::clamp(value.toDouble(), 0.0, 1.0);
            m_imageNode->setOpacity(m_restOpacity);
            // The value returned replaces the requested one: the layer stays transparent and only
            // the image node shows the new opacity.
            return 0.0;
        }
        break;
    default:
        break;
    }
    return MapLayer::itemChange(change, value);
}

QRectF VectorLayer::boundingRect() const
{
    // The margin painted beyond the view is included, so that a pan can bring it into sight.
    return imageRect();
}

void VectorLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintImage(painter);
}

void VectorLayer::paintImage(QPainter* painter)
{
    // The map may have been resized or zoomed since the last paint, so the rectangle and frame are
    // refreshed before the image is checked and drawn.
    updateImageTarget();
    // A progressive image the worker finished is shown; one still painting is not waited for.
    m_image.poll();
    // Moved by a pan, the layer only shows what it holds: the features change
    // through the renderer meanwhile, which tells the image. At rest any drawing
    // changed anywhere since has the image compared with the surfaces.
    m_image.validateIfChanged(pos().isNull());
    m_image.paint(painter, currentFrame());
}
