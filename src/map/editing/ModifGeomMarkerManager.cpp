/*
 * Shows the vertices of the edit layer as pins and turns clicks and drags on the map into changes
 * of geometry. During an edit, a click grabs the nearest pin within reach or adds a vertex to the
 * shape being drawn. A drag moves a separate floating pin; the geometry changes only at the
 * release, which moves the vertex, removes the shape or asks what to remove. The shape being drawn
 * and the drag each keep their own state, and both are cleared when the edit ends. The id and the
 * map must be set before init, since the edit layer is found through them.
 */
#include "map/editing/ModifGeomMarkerManager.h"

#include "app/ports/IModifGeomManager.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerBitmapElement.h"
#include "map/markers/MarkerPinImages.h"
#include "map/editing/ModifGeomManagerEvent.h"
#include "map/markers/NonGraphicMarker.h"
#include "map/view/OverlayCanvas.h"
#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/commands/AddPointCommand.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/commands/DeleteFeatureCommand.h"
#include "mapcore/commands/DeleteFeatureMacroCommand.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/view/MapInputEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/PopUpCloseEvent.h"
#include "protocol/ui/ScreenDensity.h"
#include "protocol/ui/SimpleConfirmPopUp.h"

#include <QLineF>
#include <QSet>

#include <algorithm>

namespace {
const QColor DELETED_PIN_COLOR{0xD0, 0x21, 0x21};

// Gives null both for a null marker and for one whose model holds no vertex, so callers need a
// single test.
EdtionFeatureModelPtr vertexOf(const IMarkerPtr& marker)
{
    return marker ? marker->model().editionFeature() : nullptr;
}

bool isCluster(const IMarkerPtr& marker)
{
    // The cast of a null marker, or of one that cannot cluster, yields null and the answer is then
    // false.
    auto* clusterizable = dynamic_cast<IMarkerClusterizable*>(marker.get());
    return clusterizable && clusterizable->clustered();
}

Feature* featureOf(const EdtionFeatureModel& vertex)
{
    return vertex.g() ? vertex.g()->parentFeature() : nullptr;
}

// The vertex kinds that carry pins.
bool hasPins(const Geometry* g)
{
    // The geometry is used without a test, so callers must pass one that exists.
    const int type = g->geometryType();
    return type == GeometryType::POINT || type == GeometryType::LINESTRING || type == GeometryType::POLYGON;
}
}

const QImage& ModifGeomMarkerManager::ADDED_MARKER_BITMAP_DATA()
{
    // Built at the first call and kept until the program ends, so the address that pinFor returns
    // stays valid.
    static const QImage pin = MarkerPinImages::pin(MarkerPinImages::ADDED_PIN_COLOR);
    return pin;
}

const QImage& ModifGeomMarkerManager::EDITED_MARKER_BITMAP_DATA()
{
    static const QImage pin = MarkerPinImages::pin(MarkerPinImages::EDIT_PIN_COLOR);
    return pin;
}

const QImage& ModifGeomMarkerManager::DELETED_MARKER_BITMAP_DATA()
{
    static const QImage pin = MarkerPinImages::pin(DELETED_PIN_COLOR);
    return pin;
}

ModifGeomMarkerManager::ModifGeomMarkerManager(IModifGeomManager* modifGeomManager, QObject* parent)
    : MobileMarkerManager(parent)
{
    // This one distance both lifts the floating pin above the vertex and sets the height of the
    // delete zone at the top of the view.
    MARKER_EDITION_OFFSET_TOP = editionOffsetTopFor(ScreenDensity::current());
    setModifGeomManager(modifGeomManager);
}

ModifGeomMarkerManager::~ModifGeomMarkerManager()
{
    // The listeners are taken off first: the map and the edit manager may outlive this object and
    // would still call it.
    listenToDrag(false);
    if (m_clickSource)
        m_clickSource->removeEventListener(MapEvent::ON_CLICK_MAP_INFO, this, &ModifGeomMarkerManager::onClickMapInfo);
    if (m_modifGeomManager && m_modifGeomManager->eventSource())
        m_modifGeomManager->eventSource()->removeEventListener(ModifGeomManagerEvent::EDITION_ENDED, this,
                                                               &ModifGeomMarkerManager::onEditionEnded);
    delete m_editionMarker.data();
    delete m_removalPopUp.data();
}

void ModifGeomMarkerManager::setId(const QString& id)
{
    // The edit layer's name names no proximity search: no icon to look up.
    MarkerManagerBase::setId(id);
}

void ModifGeomMarkerManager::setMapContainer(MapContainer* container)
{
    MobileMarkerManager::setMapContainer(container);
    // Setting the same map again stops here, which keeps the click listener registered once per
    // map.
    if (!container || container == m_clickSource)
        return;
    if (m_clickSource)
        m_clickSource->removeEventListener(MapEvent::ON_CLICK_MAP_INFO, this, &ModifGeomMarkerManager::onClickMapInfo);
    m_clickSource = container;
    container->addEventListener(MapEvent::ON_CLICK_MAP_INFO, this, &ModifGeomMarkerManager::onClickMapInfo,
                                CLICK_MAP_INFO_PRIORITY);
}

void ModifGeomMarkerManager::setModifGeomManager(IModifGeomManager* manager)
{
    if (manager == m_modifGeomManager)
        return;
    // The listener leaves the old source before the member changes, because the old pointer is the
    // only way to reach that source.
    if (m_modifGeomManager && m_modifGeomManager->eventSource())
        m_modifGeomManager->eventSource()->removeEventListener(ModifGeomManagerEvent::EDITION_ENDED, this,
                                                               &ModifGeomMarkerManager::onEditionEnded);
    m_modifGeomManager = manager;
    if (m_modifGeomManager && m_modifGeomManager->eventSource())
        m_modifGeomManager->eventSource()->addEventListener(ModifGeomManagerEvent::EDITION_ENDED, this,
                                                            &ModifGeomMarkerManager::onEditionEnded);
}

CommandManager* ModifGeomMarkerManager::commandManager() const
{
    // A command manager held here takes precedence over the map manager's. The result is null when
    // there is neither.
    if (m_commandManager)
        return m_commandManager;
    return mapManager() ? mapManager()->commandManager() : nullptr;
}

DrawVectorLayer* ModifGeomMarkerManager::editLayer() const
{
    MapContainer* map = mapContainer();
    // Looked up at each call instead of being stored, so a layer taken off the map is not kept by
    // mistake. A layer of another kind counts as none.
    return map ? dynamic_cast<DrawVectorLayer*>(map->layerManager()->getLayerById(id())) : nullptr;
}

void ModifGeomMarkerManager::init()
{
    DrawVectorLayer* layer = editLayer();
    if (!layer) {
        DebugLogger::error(NO_EDIT_LAYER, this, QStringLiteral("init"));
        return;
    }
    for (Feature* feature : layer->getFeatures()) {
        for (Geometry* g : feature->geometries()) {
            if (!hasPins(g))
                continue;
            const PointList points = g->pointsSys();
            for (int n = 0; n < points.size(); ++n) {
                // The id joins feature, geometry and rank: the third vertex of geometry 0 in
                // feature 12 is "12_0_2". pinFor relies on the feature id coming first.
                const QString vertexId = QStringLiteral("%1_%2_%3").arg(feature->id()).arg(g->id()).arg(n);
                addMarker(std::make_shared<EdtionFeatureModel>(g, points[n], n, vertexId), vertexId, true);
            }
        }
    }
    refreshMarkersPosition();
}

IMarkerPtr ModifGeomMarkerManager::getMarkerInstance()
{
    return makeMarker(ADDED_MARKER_BITMAP_DATA().rect());
}

QString ModifGeomMarkerManager::getClusterUniqueId(const IMarkerList& group)
{
    // Sorting before joining gives the same members the same cluster id, whatever their order in
    // the group. Markers without a vertex are left out.
    QStringList ids;
    for (const IMarkerPtr& marker : group)
        if (EdtionFeatureModelPtr vertex = vertexOf(marker))
            ids << vertex->uniqueId();
    // The order the cluster marker itself sorts its members by.
    std::sort(ids.begin(), ids.end(), &MarkerModel::objectIdLess);
    return id() + u'@' + ids.join(u'@');
}

const QImage* ModifGeomMarkerManager::pinFor(const EdtionFeatureModel& vertex) const
{
    // The pin depends on the layer's present content: a feature that has left it gives null, and
    // the marker then gets no image.
    DrawVectorLayer* layer = editLayer();
    if (!layer)
        return nullptr;
    // For "12_0_2" this keeps "12", which is compared as text with the id of each feature.
    const QString featureId = vertex.uniqueId().section(u'_', 0, 0);
    for (Feature* feature : layer->getFeatures())
        if (QString::number(feature->id()) == featureId)
            return feature->id() == NEW_FEATURE_ID ? &ADDED_MARKER_BITMAP_DATA() : &EDITED_MARKER_BITMAP_DATA();
    return nullptr;
}

std::optional<MobileMarkerManager::BitmapDataInfos>
ModifGeomMarkerManager::getBitmapDataInfosForMarker(const IMarkerPtr& marker)
{
    const QRect rectangle = ADDED_MARKER_BITMAP_DATA().rect();
    // A cluster takes the edited pin as soon as one member's feature is still in the layer, even
    // if that member belongs to a new shape.
    if (auto* cluster = dynamic_cast<IMarkerClusterizable*>(marker.get()); cluster && cluster->clustered()) {
        for (const IMarkerPtr& member : cluster->clusteredMarkers())
            if (EdtionFeatureModelPtr vertex = vertexOf(member); vertex && pinFor(*vertex))
                return BitmapDataInfos{EDITED_MARKER_BITMAP_DATA(), rectangle};
        return std::nullopt;
    }
    EdtionFeatureModelPtr vertex = vertexOf(marker);
    const QImage* pin = vertex ? pinFor(*vertex) : nullptr;
    if (!pin)
        return std::nullopt;
    return BitmapDataInfos{*pin, rectangle};
}

QPointF ModifGeomMarkerManager::getClusterOffset(const IMarkerPtr&)
{
    // The badge is placed from the pin's top-right corner.
    const QRect pin = ADDED_MARKER_BITMAP_DATA().rect();
    const QRect badge = PLUS_CLUSTER_BITMAP_DATA_RECTANGLE;
    // With a pin 40 wide, a badge of 20 by 20 and a shift of 5, x is -20 + 5 - 10 = -25 and y is 5
    // - 10 = -5.
    return QPointF(-pin.width() / 2.0 + CLUSTER_BADGE_SHIFT - badge.width() / 2.0,
                   CLUSTER_BADGE_SHIFT - badge.height() / 2.0);
}

// Does nothing, so a vertex pin has no bubble; clicks near it go through onClickMapInfo.
void ModifGeomMarkerManager::openBubble(const IMarkerPtr&)
{
}

void ModifGeomMarkerManager::onClickMapInfo(MapEvent& event)
{
    // These returns come before preventDefault, so a click outside an edit or during a drag keeps
    // its default action.
    if (!m_modifGeomManager || !m_modifGeomManager->isEditing() || !event.clickCoord || isDragging())
        return;
    MapContainer* map = mapContainer();
    if (!map)
        return;
    // The click comes in map coordinates while the pins are searched in view pixels.
    const std::optional<QPointF> pixel = map->convertSysToView(*event.clickCoord);
    if (!pixel)
        return;
    // The search limit is a squared distance: a reach of 30 pixels is passed as 900.
    const auto [nearest, distance] =
        getMarkerAroundPoint(pixel->x(), pixel->y(), GRAB_DISTANCE * GRAB_DISTANCE);
    Q_UNUSED(distance);
    // A cluster is left to the map's information query.
    if (nearest && isCluster(nearest))
        return;
    // From here the edit takes the click, whether it grabs a pin or adds a vertex.
    event.preventDefault();
    if (nearest)
        startDragging(nearest, *pixel);
    else
        addMarkerAtPosition(*pixel);
}

void ModifGeomMarkerManager::addMarkerAtPositionSys(const QPointF& point)
{
    MapContainer* map = mapContainer();
    if (!map)
        return;
    // The point goes through view pixels and addMarkerAtPosition converts it back; one that the
    // map cannot convert is dropped without a message.
    if (const std::optional<QPointF> pixel = map->convertSysToView(point))
        addMarkerAtPosition(*pixel);
}

void ModifGeomMarkerManager::addMarkerAtPosition(const QPointF& pixel)
{
    MapContainer* map = mapContainer();
    if (!map)
        return;
    const std::optional<QPointF> point = map->convertViewToSys(pixel);
    if (!point)
        return;

    // The one point of a point shape moves rather than a second one being made.
    if (m_geometryType == GeometryType::POINT && m_addedFeature && !m_addedMarkers.isEmpty()) {
        EdtionFeatureModelPtr vertex = vertexOf(m_addedMarkers.first());
        Geometry* g = vertex ? vertex->g() : nullptr;
        if (g && vertex->p()) {
            // The vertex object and its pin are kept, so the pin's id and its entry in
            // m_addedMarkers stay valid. The vertex, the geometry and the marker's centre must all
            // receive the new position, or pin and shape would part.
            vertex->p()->x = point->x();
            vertex->p()->y = point->y();
            g->setPointsSys({vertex->p()});
            vertex->setPointIdx(0);
            g->resetEnveloppe();
            g->setIsEdited(true);
            if (auto* marker = dynamic_cast<NonGraphicMarker*>(m_addedMarkers.first().get())) {
                marker->setCenterX(point->x());
                marker->setCenterY(point->y());
            }
            m_addedFeature->redrawMe();
            refreshMarkersPosition();
            return;
        }
    }

    DrawVectorLayer* layer = editLayer();
    CommandManager* commands = commandManager();
    if (!layer || !commands) {
        DebugLogger::error(NO_EDIT_LAYER, this, QStringLiteral("addMarkerAtPosition"));
        return;
    }
    // One macro serves the whole shape: the first point creates it and later points extend the
    // same feature, until resetAdding drops it.
    if (!m_addMacro)
        m_addMacro = std::make_shared<AddFeatureMacroCommand>(commands, layer, m_geometryType);
    AddPointCommand::create(commands, m_addMacro, Point::create(*point))->execute();
    m_addMacro->endMacro();
    // Read after the command has run, since the pin needs a vertex that is already in the
    // geometry.
    m_addedFeature = m_addMacro->feature();
    Geometry* g = m_addedFeature ? m_addedFeature->getGeometryAt(0) : nullptr;
    const PointList points = g ? g->pointsSys() : PointList();
    if (points.isEmpty())
        return;
    // The id uses a running counter, not the rank. Take pins 0, 1 and 2 and remove pin 1: the next
    // vertex has rank 2 but counter 3, so its id does not repeat that of the remaining pin 2.
    const QString vertexId =
        QStringLiteral("%1_%2_%3").arg(m_addedFeature->id()).arg(g->id()).arg(m_geometryMarkerIndex);
    const int index = int(points.size()) - 1;
    if (IMarkerPtr marker =
            addMarker(std::make_shared<EdtionFeatureModel>(g, points[index], index, vertexId), vertexId)) {
        // The counter advances only when a marker was made, so a refused one uses up no number.
        m_addedMarkers.append(marker);
        ++m_geometryMarkerIndex;
    }
}

void ModifGeomMarkerManager::startDragging(const IMarkerPtr& marker, const QPointF& holdPixel)
{
    EdtionFeatureModelPtr vertex = vertexOf(marker);
    Feature* feature = vertex ? featureOf(*vertex) : nullptr;
    OverlayCanvas* container = markersContainer();
    if (!feature || !container)
        return;
    // This reference is what marks a drag as under way: followFinger, drop and abandonDrag do
    // nothing while it is null.
    m_editionMarkerReference = marker;
    // The element below receives the address of this image, so the copy sits in a member that
    // outlasts the call.
    m_editionMarkerImage =
        feature->id() != NEW_FEATURE_ID ? EDITED_MARKER_BITMAP_DATA() : ADDED_MARKER_BITMAP_DATA();
    // The floating pin is created at the first drag and reused by the next ones; the destructor
    // deletes it.
    if (!m_editionMarker) {
        m_editionMarker = new MarkerBitmapElement(container);
        OverlayCanvas::setNotOwned(m_editionMarker);
    }
    m_editionMarker->setImage(&m_editionMarkerImage);
    m_editionMarker->imageChanged();
    m_editionMarker->setZValue(1);
    const QRect pin = m_editionMarkerImage.rect();
    const std::optional<QPointF> anchor = toAnchor(vertex->p()->x, vertex->p()->y);
    // If the vertex cannot be converted to a view position, the marker's own start position is
    // used.
    const QPointF tip = anchor.value_or(QPointF(marker->startX(), marker->startY()));
    // The tip, at the middle of the pin's lower edge, stands above the vertex so that the finger
    // does not cover it. For a vertex at (200, 300), an offset of 50 and a pin of 40 by 60, the
    // corner goes to (180, 190) and the tip to (200, 250).
    m_editionMarker->setPos(tip.x() - pin.width() / 2.0, tip.y() - MARKER_EDITION_OFFSET_TOP - pin.height());
    m_editionMarker->setVisible(true);
    // Moves are measured from the point of the grab, not from the pin, so the pin does not jump to
    // the finger at the first move.
    m_lastPosition = holdPixel;
    m_dragStart = holdPixel;
    m_moved = false;
    m_inDeleteZone = false;
    dispatchDragEvent(ModifGeomManagerEvent::ON_START_DRAGGING);
    listenToDrag(true);
}

void ModifGeomMarkerManager::listenToDrag(bool listen)
{
    // Raw touch points flow only on multi-touch devices; the others see mouse events.
    const auto moveType = [](bool byTouch) { return byTouch ? MapInputEvent::TOUCH_MOVE : MapInputEvent::MOUSE_MOVE; };
    const auto endType = [](bool byTouch) { return byTouch ? MapInputEvent::TOUCH_END : MapInputEvent::MOUSE_UP; };
    // The old listeners are removed whatever the argument, so repeated calls never double them.
    // m_dragByTouch still holds the choice made at registration, which matches the event types
    // even if the map's input mode has changed since.
    if (m_dragSource) {
        m_dragSource->removeEventListener(moveType(m_dragByTouch), this, &ModifGeomMarkerManager::onDragMove);
        m_dragSource->removeEventListener(endType(m_dragByTouch), this, &ModifGeomMarkerManager::onDragEnd);
        m_dragSource = nullptr;
    }
    MapContainer* map = mapContainer();
    if (!listen || !map)
        return;
    m_dragSource = map;
    m_dragByTouch = map->touchPointInput();
    map->addEventListener(moveType(m_dragByTouch), this, &ModifGeomMarkerManager::onDragMove);
    map->addEventListener(endType(m_dragByTouch), this, &ModifGeomMarkerManager::onDragEnd);
}

void ModifGeomMarkerManager::onDragMove(MapInputEvent& event)
{
    // With several fingers down, only the primary one moves the pin.
    if (event.isTouch() && !event.isPrimaryTouchPoint)
        return;
    followFinger(event.localPos);
}

void ModifGeomMarkerManager::onDragEnd(MapInputEvent& event)
{
    // Lifting another finger must not drop the pin.
    if (event.isTouch() && !event.isPrimaryTouchPoint)
        return;
    if (event.cancelled) {
        abandonDrag();
        return;
    }
    drop(event.localPos);
}

void ModifGeomMarkerManager::abandonDrag()
{
    // The system took the touches away: the user never let go, so nothing moves or goes.
    if (!m_editionMarkerReference)
        return;
    // The geometry was not touched during the drag, so there is nothing to restore: clearing the
    // state is enough.
    listenToDrag(false);
    dispatchDragEvent(ModifGeomManagerEvent::ON_STOP_DRAGGING);
    clearDrag();
    refreshMarkersPosition();
}

void ModifGeomMarkerManager::followFinger(const QPointF& pixel)
{
    if (!m_editionMarkerReference)
        return;
    // The finger's height decides, not the pin's. With an offset of 50, y = 49 is in the zone and
    // y = 50 is outside.
    const bool inZone = pixel.y() < MARKER_EDITION_OFFSET_TOP;
    // One event is sent per crossing, not per move. This comes before the distance test below, so
    // even a tiny move can enter or leave the zone.
    if (inZone != m_inDeleteZone) {
        m_inDeleteZone = inZone;
        dispatchDragEvent(inZone ? ModifGeomManagerEvent::ON_DRAGGING_IN_DELETE_ZONE
                                 : ModifGeomManagerEvent::ON_DRAGGING_OUT_DELETE_ZONE);
    }
    // Small tremors do not count as a move. m_lastPosition stays as it was, so no distance is
    // lost: with a threshold of 10, positions 6 and then 12 pixels from the start give a single
    // shift of 12.
    if (!m_moved && m_panDeltaMin > 0 && QLineF(m_dragStart, pixel).length() < m_panDeltaMin)
        return;
    const QPointF delta = pixel - m_lastPosition;
    m_lastPosition = pixel;
    if (delta.isNull())
        return;
    m_moved = true;
    if (m_editionMarker)
        m_editionMarker->moveBy(delta.x(), delta.y());
}

void ModifGeomMarkerManager::drop(const QPointF& pixel)
{
    if (!m_editionMarkerReference)
        return;
    // The release point counts as the finger's last move.
    followFinger(pixel);
    listenToDrag(false);
    // Copied before the stop event goes out: a listener that ends the edit in answer would run
    // clearDrag and reset these members.
    const IMarkerPtr marker = m_editionMarkerReference;
    const bool inZone = m_inDeleteZone;
    const bool moved = m_moved;
    // This reverses the placement made in startDragging: a pin at (180, 190) of 40 by 60 has its
    // tip at (200, 250). The vertex lands under the tip, not under the finger.
    const QPointF pinTip = m_editionMarker ? m_editionMarker->pos() + QPointF(m_editionMarkerImage.width() / 2.0,
                                                                              m_editionMarkerImage.height())
                                           : QPointF();
    dispatchDragEvent(ModifGeomManagerEvent::ON_STOP_DRAGGING);
    if (EdtionFeatureModelPtr vertex = vertexOf(marker)) {
        Feature* feature = featureOf(*vertex);
        // The delete zone wins over a move. A release outside it without a real move leaves the
        // vertex alone.
        if (feature && inZone) {
            // A point shape has a single vertex, so removing it removes the shape and there is
            // nothing to ask.
            if (vertex->g()->geometryType() == GeometryType::POINT)
                removeShape(feature);
            else
                askRemoval(marker);
        } else if (feature && moved) {
            moveVertex(marker, pinTip);
        }
    }
    clearDrag();
    refreshMarkersPosition();
}

void ModifGeomMarkerManager::moveVertex(const IMarkerPtr& marker, const QPointF& pixel)
{
    EdtionFeatureModelPtr vertex = vertexOf(marker);
    MapContainer* map = mapContainer();
    Geometry* g = vertex ? vertex->g() : nullptr;
    if (!map || !g)
        return;
    const std::optional<QPointF> point = map->convertViewToSys(pixel);
    if (!point)
        return;
    // The geometry's own point is changed in place, found by its rank. That rank must be current,
    // which is why removeVertex renumbers the other pins.
    const PointPtr target = g->getPointSysAt(vertex->pointIdx());
    if (!target)
        return;
    target->x = point->x();
    target->y = point->y();
    // The marker keeps its own centre, which must follow the vertex for the pin to be drawn in the
    // right place.
    if (auto* ngm = dynamic_cast<NonGraphicMarker*>(marker.get())) {
        ngm->setCenterX(point->x());
        ngm->setCenterY(point->y());
    }
    g->resetEnveloppe();
    g->setIsEdited(true);
    if (Feature* feature = g->parentFeature()) {
        feature->setIsEdited(true);
        feature->redrawMe();
    }
}

void ModifGeomMarkerManager::askRemoval(const IMarkerPtr& marker)
{
    auto* popUp = new SimpleConfirmPopUp();
    popUp->setAlertTitle(REMOVAL_TITLE);
    popUp->setTextContent(REMOVAL_TEXT);
    // The labels must agree with onRemovalAnswer, where OK removes the point and the cancel value
    // removes the whole shape.
    popUp->setLeftButtonLabel(REMOVE_POINT_LABEL);
    popUp->setRightButtonLabel(REMOVE_SHAPE_LABEL);
    popUp->setDeleteWhenClosed(true);
    // The answer acts on this vertex and its shape, whatever happens meanwhile.
    popUp->addEventListener(PopUpCloseEvent::CLOSE, this, [this, marker](Event& event) {
        // The marker is captured by value, so the answer still has its vertex even if the manager
        // has dropped the pin meanwhile.
        onRemovalAnswer(static_cast<PopUpCloseEvent&>(event).data(), marker);
    });
    // A pop-up that did not open will not close either, so its deletion on closing cannot be
    // relied on here.
    if (!popUp->open()) {
        delete popUp;
        return;
    }
    popUp->repositionMe();
    popUp->setKeepCentred(true);
    m_removalPopUp = popUp;
}

void ModifGeomMarkerManager::onRemovalAnswer(const QString& answer, const IMarkerPtr& marker)
{
    EdtionFeatureModelPtr vertex = vertexOf(marker);
    Feature* feature = vertex ? featureOf(*vertex) : nullptr;
    // The shape may have left the map since (end of the edit, an earlier answer).
    if (!feature || !getMarkers().contains(marker))
        return;
    // The cancel value is the second choice, not a refusal. Any other answer removes nothing.
    if (answer == SimpleConfirmPopUp::DEFAULT_DATA_OK)
        removeVertex(marker);
    else if (answer == SimpleConfirmPopUp::DATA_CANCEL)
        removeShape(feature);
    refreshMarkersPosition();
}

void ModifGeomMarkerManager::removeVertex(const IMarkerPtr& marker)
{
    // The vertex and its geometry are used without a test; onRemovalAnswer checks both before
    // calling.
    EdtionFeatureModelPtr vertex = vertexOf(marker);
    Geometry* g = vertex->g();
    g->removePoint(vertex->p());
    g->resetEnveloppe();
    g->setIsEdited(true);
    Feature* feature = g->parentFeature();
    // The list holds the pins of the shape being drawn, and addMarkerAtPosition takes its first
    // entry as a live one.
    if (feature == m_addedFeature)
        m_addedMarkers.removeOne(marker);
    removeMarker(marker->uniqueId());
    // The other pins of the geometry follow the positions of their own vertices.
    const PointList points = g->pointsSys();
    // Removing rank 1 of four vertices turns ranks 2 and 3 into 1 and 2. Without this, a later
    // drag would move the wrong vertex. The pins' ids keep their old numbers.
    for (const IMarkerPtr& other : getMarkers()) {
        EdtionFeatureModelPtr otherVertex = vertexOf(other);
        if (!otherVertex || otherVertex->g() != g)
            continue;
        const qsizetype index = points.indexOf(otherVertex->p());
        if (index >= 0)
            otherVertex->setPointIdx(int(index));
    }
    if (feature)
        feature->redrawMe();
}

void ModifGeomMarkerManager::removeShape(Feature* feature)
{
    // The ids are gathered before the deletion, while the vertices still lead to their feature.
    QStringList ids;
    for (const IMarkerPtr& marker : getMarkers())
        if (EdtionFeatureModelPtr vertex = vertexOf(marker); vertex && featureOf(*vertex) == feature)
            ids << marker->uniqueId();
    const bool wasNew = feature == m_addedFeature;
    MapContainer* map = mapContainer();
    CommandManager* commands = commandManager();
    auto macro = std::make_shared<DeleteFeatureMacroCommand>(commands);
    macro->addCommand(std::make_shared<DeleteFeatureCommand>(map ? map->selectionManager() : nullptr, commands,
                                                             feature->guid()));
    macro->execute();
    if (commands)
        commands->addCommand(macro);

    const QSet<QString> gone(ids.cbegin(), ids.cend());
    for (const QString& vertexId : ids)
        removeMarker(vertexId);
    // The loop walks a copy, as removing a marker changes the displayed ones.
    const IMarkerList shown = displayedMarkers();
    for (const IMarkerPtr& marker : shown) {
        auto* cluster = dynamic_cast<IMarkerClusterizable*>(marker.get());
        if (!cluster || !cluster->clustered())
            continue;
        const QStringList members = cluster->clusteredIds();
        // One deleted member is enough to take the cluster off the display; the callers then
        // refresh the positions, with the remaining pins.
        if (std::any_of(members.cbegin(), members.cend(), [&gone](const QString& m) { return gone.contains(m); }))
            removeDisplayedMarker(marker);
    }
    // Otherwise the next click would add its point to the macro of the deleted shape.
    if (wasNew)
        resetAdding();
}

void ModifGeomMarkerManager::resetAdding()
{
    // Only the link to the shape is dropped; the shape itself stays in the layer. The next point
    // starts a new feature, with its pins numbered from 0.
    m_addMacro.reset();
    m_addedFeature = nullptr;
    m_addedMarkers.clear();
    m_geometryMarkerIndex = 0;
}

void ModifGeomMarkerManager::clearDrag()
{
    // Can run with no drag under way, as it does at the end of an edit. The floating pin is hidden
    // and kept for the next drag.
    listenToDrag(false);
    if (m_editionMarker) {
        m_editionMarker->setImage(nullptr);
        m_editionMarker->setVisible(false);
    }
    m_editionMarkerReference.reset();
    m_lastPosition = QPointF();
    m_dragStart = QPointF();
    m_moved = false;
    m_inDeleteZone = false;
}

void ModifGeomMarkerManager::onEditionEnded(Event&)
{
    // Neither the unfinished shape nor a drag may carry over into the next edit. No stop event is
    // sent for a drag cut short here.
    resetAdding();
    clearDrag();
}

void ModifGeomMarkerManager::dispatchDragEvent(const QString& type)
{
    // The event lives only for this call, so a listener that needs it later must clone it.
    ModifGeomManagerEvent event(type);
    dispatchEvent(event);
}
