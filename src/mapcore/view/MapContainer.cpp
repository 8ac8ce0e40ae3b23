#include "mapcore/view/MapContainer.h"

#include "mapcore/layers/ComponentLayerBase.h"
#include "mapcore/vector/IDrawVectorLayer.h"
#include "mapcore/exchange/IGeometryFormatter.h"
#include "mapcore/vector/SelectionManager.h"
#include "mapcore/view/DisplayNode.h"
#include "mapcore/layers/ICustomTiledProviders.h"
#include "mapcore/layers/IGoogleMapLayer.h"
#include "mapcore/layers/IGoogleProvider.h"
#include "mapcore/layers/ILayerConfiguration.h"
#include "mapcore/layers/IMapProvider.h"
#include "mapcore/layers/ITileCacheLayer.h"
#include "mapcore/layers/IVYServerImageLayer.h"
#include "mapcore/layers/IWMSMapLayer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/geo/MercatorProjection.h"
#include "protocol/log/DebugLogger.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QLineF>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const MapExtent kDefaultExtent(85, -85, 180, -180);

const MercatorProjection& mercator()
{
    static const MercatorProjection projection(0, std::nullopt);
    return projection;
}
}

MapContainer::ComponentLayerCreator& MapContainer::componentLayerCreator()
{
    static ComponentLayerCreator creator;
    return creator;
}

void MapContainer::setComponentLayerCreator(ComponentLayerCreator creator)
{
    componentLayerCreator() = std::move(creator);
}

MapContainer::MapContainer(double width, double height, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_input(std::make_unique<MapInputRelay>(this))
{
    setFlag(ItemClipsChildrenToShape, true);
    setAcceptedMouseButtons(Qt::LeftButton);
    m_layerManager = std::make_unique<LayerManager>(this);
    m_selectionManager = std::make_unique<SelectionManager>(this);
    m_vector = std::make_unique<MapVectorServices>(this, m_selectionManager.get());
    addBackground();

    m_componentLayer = componentLayerCreator() ? componentLayerCreator()(this) : nullptr;
    if (!m_componentLayer)
        m_componentLayer = new ComponentLayerBase(this);
    m_componentLayer->setId(COMPONENT_LAYER_ID);
    addLayerAt(m_componentLayer.data(), MapEvent::TOP);

    addEventListener(MapEvent::INITIALIZED, this, &MapContainer::onLayerInitialized);
    addEventListener(MapEvent::ERROR_INITIALIZING, this, &MapContainer::onErrorInitializing);

    setSize(width, height);
}

IDrawVectorLayer* MapContainer::selectedOrTopDrawLayer() const
{
    return m_layerManager ? dynamic_cast<IDrawVectorLayer*>(m_layerManager->getSelectedOrTopDrawLayer()) : nullptr;
}

MapContainer::~MapContainer()
{
    // Layers are child nodes; they go while the widget is still whole, and none
    // of their events reaches it meanwhile.
    removeAllEventListeners();
    m_componentLayer = nullptr;
    const QList<QGraphicsItem*> children = childItems();
    m_layerManager.reset();
    for (QGraphicsItem* child : children)
        delete child;
}

void MapContainer::initialize(double width, double height)
{
    if (m_initialExtent)
        setExtent(*m_initialExtent);
    setSize(width, height);
    MapTypeOptions options;
    if (m_initialExtent)
        options.put(MapTypeOptions::INITIALEXTENT, QVariant::fromValue(*m_initialExtent));
    for (ILayerConfiguration* configuration : m_initialLayers)
        if (configuration)
            configuration->init(this, options);
}

void MapContainer::setSize(double width, double height, bool applyExtent)
{
    if (width == 0 || height == 0) {
        DebugLogger::error(QStringLiteral("width or height == 0"), this, "setSize");
        return;
    }
    if (width == m_mapWidth && height == m_mapHeight)
        return;

    MapExtent extent = getExtent();
    if (m_extent) {
        const QPointF c = *getCenter();
        const double z = getZoom();
        extent = MapExtent(c.y() + height / 2 * z, c.y() - height / 2 * z, c.x() + width / 2 * z,
                           c.x() - width / 2 * z);
    }

    const QPointF oldSize(m_mapWidth, m_mapHeight);
    prepareGeometryChange();
    m_mapWidth = width;
    m_mapHeight = height;

    MapEvent resized(MapEvent::RESIZED, {QVariant::fromValue(QList<double>{width, height}), oldSize});
    dispatchEvent(resized);
    resizeBackground(width, height);
    if (applyExtent)
        setExtent(extent, true);
}

void MapContainer::onResize()
{
    const QRectF displayed = sceneBoundingRect();
    setSize(displayed.width(), displayed.height());
}

MapExtent MapContainer::getExtent() const
{
    return m_extent.value_or(kDefaultExtent);
}

void MapContainer::setExtent(const MapExtent& extent, bool useTransitions)
{
    const MapExtent valid = getValidExtent(extent);
    const std::optional<MapExtent> previous = m_extent;
    m_extent = valid;

    if (!previous || previous->toString() != valid.toString()) {
        QVariantList values{QVariant::fromValue(valid)};
        if (previous) {
            // Where the old view's top-left corner lies in the new view.
            const std::optional<QPointF> corner = convertSysToView(QPointF(previous->west, previous->north));
            values << QVariant::fromValue(*previous) << useTransitions
                   << (corner ? QVariant(*corner) : QVariant());
        }
        MapEvent changed(MapEvent::ON_EXTENT_CHANGED, values);
        dispatchEvent(changed);
    }

    // Listeners may have changed the stack; hand the extent to the layers there now.
    const QList<IMapLayer*> layers = m_layerManager->getLayers();
    for (IMapLayer* layer : layers) {
        if (dynamic_cast<IGoogleMapLayer*>(layer))
            layer->setExtent(extentForGoogle(valid));
        else
            layer->setExtent(valid);
    }
}

MapExtent MapContainer::extentForGoogle(const MapExtent& extent) const
{
    const Location ne = mercator().inverseMercator(extent.east, extent.north);
    const Location sw = mercator().inverseMercator(extent.west, extent.south);
    return MapExtent(ne.lat, sw.lat, ne.lon, sw.lon);
}

void MapContainer::resetExtent()
{
    if (m_extent)
        setExtent(*m_extent);
}

void MapContainer::refreshLayersExtent(const std::optional<QStringList>& excludedIds)
{
    if (!excludedIds || !m_extent)
        return;
    const QList<IMapLayer*> layers = m_layerManager->getLayers();
    for (IMapLayer* layer : layers) {
        if (excludedIds->contains(layer->id()))
            continue;
        DebugLogger::info(QStringLiteral("Refresh de l'extent du layer: ") + layer->id(), this, "refreshLayersExtent");
        layer->setExtent(*m_extent);
    }
}

void MapContainer::setExtentFromMap(const MapExtent& extent)
{
    // An answer without its extent reads as zeros: the view would collapse.
    if (!(extent.width() > 0 && extent.height() > 0 && std::isfinite(extent.width())
          && std::isfinite(extent.height()))) {
        DebugLogger::warn(EMPTY_MAP_EXTENT + extent.toString(), this, "setExtentFromMap");
        return;
    }
    const bool changed = !m_extent || !MapExtent::isEqualsNotStrict(extent, *m_extent);
    const std::optional<MapExtent> previous = m_extent;
    m_extent = extent;
    if (changed && previous) {
        const std::optional<QPointF> corner = convertSysToView(QPointF(previous->west, previous->north));
        MapEvent event(MapEvent::ON_EXTENT_CHANGED, {QVariant::fromValue(extent), QVariant::fromValue(*previous),
                                                     corner.has_value(), corner ? QVariant(*corner) : QVariant(),
                                                     true});
        dispatchEvent(event);
    }
}

MapExtent MapContainer::getValidExtent(const MapExtent& extent)
{
    MapExtent result = extent;
    if (m_forceExtent) {
        const QList<IMapLayer*> layers = m_layerManager->getLayers();
        for (IMapLayer* layer : layers) {
            if (std::optional<MapExtent> constrained = layer->getConstrainedExtent(extent)) {
                result = *constrained;
                break;
            }
        }
    }

    if (m_constraintExtent) {
        const MapExtent& c = *m_constraintExtent;
        double dx = 0;
        if (result.west > c.east)
            dx = result.west - c.east;
        else if (result.east < c.west)
            dx = result.east - c.west;
        double dy = 0;
        if (result.north < c.south)
            dy = result.north - c.south;
        else if (result.south > c.north)
            dy = result.south - c.north;

        if (dx != 0 || dy != 0) {
            const auto rNW = convertSysToView(QPointF(result.west, result.north));
            const auto rSE = convertSysToView(QPointF(result.east, result.south));
            const auto cNW = convertSysToView(QPointF(c.west, c.north));
            const auto cSE = convertSysToView(QPointF(c.east, c.south));
            if (rNW && rSE && cNW && cSE) {
                const double px = dx > 0 ? rNW->x() - cSE->x() : dx < 0 ? rSE->x() - cNW->x() : 0;
                const double py = dy > 0 ? rNW->y() - cSE->y() : dy < 0 ? rSE->y() - cNW->y() : 0;
                if (px != 0 || py != 0) {
                    const QList<IMapLayer*> layers = m_layerManager->getLayers();
                    for (IMapLayer* layer : layers)
                        if (auto* image = dynamic_cast<IVYServerImageLayer*>(layer))
                            image->moveNotStaticElements(px, py);
                }
                // addOffset subtracts: the result moves by (-dx, -dy), its edge onto the constraint's.
                result.addOffset(QPointF(dx, dy));
            }
        }
    }
    return result;
}

void MapContainer::setConstraints(const QList<double>& zoomResolutions, const QPointF& origin,
                                  const MapExtent& maxExtent)
{
    if (m_constraints.zoomResolutions) {
        DebugLogger::debug(QStringLiteral("Containtes déjà présentes"), this, "setConstraints");
        return;
    }
    m_constraints.zoomResolutions = zoomResolutions;
    m_constraints.origin = origin;
    m_constraints.maxExtent = maxExtent;
    const QList<IMapLayer*> layers = m_layerManager->getLayers();
    for (IMapLayer* layer : layers) {
        if (IMapProvider* provider = layer->getMapProvider()) {
            provider->setConstraints(zoomResolutions, origin, maxExtent);
            if (dynamic_cast<IWMSMapLayer*>(layer))
                layer->setNoCachedTileLayers();
        }
    }
    if (m_forceExtent)
        resetExtent();
}

MapContainer::Constraints MapContainer::getConstraintResolutions() const
{
    return m_constraints;
}

double MapContainer::getZoom() const
{
    const MapExtent e = getExtent();
    return (e.east - e.west) / m_mapWidth;
}

int MapContainer::getZoomLevel() const
{
    const QList<IMapLayer*> layers = m_layerManager->getLayers();
    for (IMapLayer* layer : layers) {
        IMapProvider* provider = layer->getMapProvider();
        if (!provider)
            continue;
        if (dynamic_cast<ICustomTiledProviders*>(provider)) {
            const MapExtent e = getExtent();
            if (std::optional<Coordinate> c = provider->locationsCoordinate({e.northWest(), e.southEast()}))
                return static_cast<int>(std::lround(c->zoom));
            DebugLogger::error(QStringLiteral("Impossible de déterminer la Coordinate, erreur lors du calcul"), this,
                               "getZoomLevel");
        } else if (dynamic_cast<IGoogleProvider*>(provider)) {
            if (auto* google = dynamic_cast<IGoogleMapLayer*>(layer))
                return google->getZoom();
        }
    }
    return -1;
}

QRectF MapContainer::getEnvelope(double coeff) const
{
    return getExtent().getRect(coeff);
}

std::optional<QPointF> MapContainer::getCenter() const
{
    if (!m_extent)
        return std::nullopt;
    const MapExtent& e = *m_extent;
    return QPointF(e.west + (e.east - e.west) / 2, e.south + (e.north - e.south) / 2);
}

QPointF MapContainer::getSysSize() const
{
    const MapExtent e = getExtent();
    return QPointF(e.north - e.south, e.east - e.west);
}

std::optional<QPointF> MapContainer::convertViewToSys(const std::optional<QPointF>& p) const
{
    if (!p) {
        DebugLogger::error(QStringLiteral("Impossible de convertir en Sys (p null)"), this, "convertViewToSys");
        return std::nullopt;
    }
    if (!m_extent)
        return std::nullopt;
    const MapExtent& e = *m_extent;
    const double z = (e.east - e.west) / m_mapWidth;
    return QPointF(p->x() * z + e.west, e.south + (m_mapHeight - p->y()) * z);
}

std::optional<QPointF> MapContainer::convertSysToView(const std::optional<QPointF>& p) const
{
    if (!p) {
        DebugLogger::error(QStringLiteral("Impossible de convertir en View (p null)"), this, "convertSysToView");
        return std::nullopt;
    }
    if (!m_extent)
        return std::nullopt;
    return viewTransform().toView(p->x(), p->y());
}

void MapContainer::onStartPanning()
{
    MapEvent event(MapEvent::START_PANNING);
    dispatchEvent(event);
}

void MapContainer::onPanned(const QPointF& delta)
{
    MapEvent event(MapEvent::PANNED, {delta});
    dispatchEvent(event);
}

void MapContainer::onStopPanning()
{
    MapEvent event(MapEvent::STOP_PANNING);
    dispatchEvent(event);
}

void MapContainer::onClickedNoPan()
{
    MapEvent event(MapEvent::ON_CLICKED_NO_PAN);
    dispatchEvent(event);
}

void MapContainer::onRendered()
{
    MapEvent event(MapEvent::RENDERED);
    dispatchEvent(event);
}

void MapContainer::addLayerAt(IMapLayer* layer, const QString& position)
{
    m_layerManager->addLayerAt(layer, position);
}

void MapContainer::switchMapTypeTo(const QString& name, bool google, bool hideTileLayers)
{
    IMapLayer* googleLayer = hasGoogleLayer();
    const QList<IMapLayer*> layers = m_layerManager->getLayers();
    if (google) {
        if (!googleLayer)
            return;
        if (hideTileLayers)
            for (IMapLayer* layer : layers)
                if (dynamic_cast<ITileCacheLayer*>(layer))
                    layer->hide();
        googleLayer->show();
        dynamic_cast<IGoogleMapLayer*>(googleLayer)->setMapTypeLitteral(name);
        return;
    }
    if (googleLayer)
        googleLayer->hide();
    for (IMapLayer* layer : layers) {
        if (!dynamic_cast<ITileCacheLayer*>(layer))
            continue;
        if (layer->id().compare(name, Qt::CaseInsensitive) == 0)
            layer->show();
        else
            layer->hide();
    }
}

QString MapContainer::getVisibleTMS() const
{
    for (IMapLayer* layer : m_layerManager->getLayers())
        if (dynamic_cast<ITileCacheLayer*>(layer) && layer->isVisible())
            return layer->id();
    return QString();
}

IMapLayer* MapContainer::hasGoogleLayer() const
{
    for (IMapLayer* layer : m_layerManager->getLayers())
        if (dynamic_cast<IGoogleMapLayer*>(layer))
            return layer;
    return nullptr;
}

void MapContainer::setLayerAlphaById(int position, double alpha)
{
    const QList<IMapLayer*>& layers = m_layerManager->getLayers();
    if (position < 0 || position >= layers.size())
        return;
    if (QGraphicsItem* node = layers[position]->getMapSprite())
        node->setOpacity(alpha);
}

double MapContainer::getLayerAlphaById(int position) const
{
    const QList<IMapLayer*>& layers = m_layerManager->getLayers();
    if (position < 0 || position >= layers.size())
        return std::nan("");
    // The layer's own: a vector layer lends its node's to its image during a pan.
    return layers[position]->getMapSprite() ? layers[position]->opacity() : std::nan("");
}

void MapContainer::addBackground()
{
    if (m_background)
        return;
    m_background = new QGraphicsRectItem(0, 0, m_mapWidth, m_mapHeight, this);
    m_background->setBrush(Qt::white);
    m_background->setPen(Qt::NoPen);
    DisplayNode::setName(m_background, BACKGROUND_NAME);
    const QList<QGraphicsItem*> children = childItems();
    if (children.size() > 1 && children.first() != m_background)
        m_background->stackBefore(children.first());
}

void MapContainer::resizeBackground(double width, double height)
{
    if (m_background)
        m_background->setRect(0, 0, width, height);
}

void MapContainer::jumpToPreviousBounds()
{
    if (!m_history.isEmpty() && m_historyCursor - 1 >= 0 && m_historyCursor - 1 < m_history.size())
        applyHistoryEntry(--m_historyCursor);
}

void MapContainer::jumpToNextBounds()
{
    if (m_historyCursor < m_history.size() && m_historyCursor + 1 < m_history.size())
        applyHistoryEntry(++m_historyCursor);
}

void MapContainer::applyHistoryEntry(qsizetype index)
{
    lockMapExtentHistory();
    setExtent(m_history[index]);
    unlockMapExtentHistory();
}

EventDispatcher* MapContainer::eventParent() const
{
    return DisplayNode::eventParentOf(this);
}

QRectF MapContainer::boundingRect() const
{
    return QRectF(0, 0, m_mapWidth, m_mapHeight);
}

QVariant MapContainer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged && !m_placed && scene()) {
        m_placed = true;
        onResize();
    }
    return QGraphicsObject::itemChange(change, value);
}

void MapContainer::onLayerInitialized(MapEvent& event)
{
    if (!event.mapLayer)
        return;
    DebugLogger::debug(QStringLiteral("Layer ajouté au MapContainer"), this, "onLayerInitialized");
    addLayerAt(event.mapLayer, event.index);
}

void MapContainer::onErrorInitializing(MapEvent&)
{
    DebugLogger::error(QStringLiteral("Erreur lors de l'initialisation du layer"), this, "onErrorInitializing");
}

// --- Styles, snapping, selection and edited geometries ---

void MapContainer::setGeometryFormatter(std::shared_ptr<IGeometryFormatter> formatter)
{
    MapVectorServices::setGeometryFormatter(std::move(formatter));
}

IGeometryFormatter* MapContainer::geometryFormatter()
{
    return MapVectorServices::geometryFormatter();
}

GeometryStyle MapContainer::getGeometryStyle(Geometry* geometry)
{
    return m_vector->getGeometryStyle(geometry);
}

void MapContainer::modifyFillColorOnSelection(quint32 color)
{
    m_vector->modifyFillColorOnSelection(color);
}

void MapContainer::modifyLineWidthOnSelection(int width)
{
    m_vector->modifyLineWidthOnSelection(width);
}

std::optional<PointReference> MapContainer::getBestSnapPoint(const QPointF& point)
{
    return m_vector->getBestSnapPoint(point);
}

QList<Feature*> MapContainer::getSelectedFeatures() const
{
    return m_vector->getSelectedFeatures();
}

QList<Feature*> MapContainer::copiedFeatures() const
{
    return m_vector->copiedFeatures();
}

void MapContainer::setCopiedFeatures(const QList<Feature*>& features)
{
    m_vector->setCopiedFeatures(features);
}

void MapContainer::pasteSelection(CommandManager* commandManager)
{
    m_vector->pasteSelection(commandManager);
}

std::optional<QStringList> MapContainer::getModGeomFeaturesWithOrvikFormat(const QString& layerId)
{
    return m_vector->getModGeomFeaturesWithOrvikFormat(layerId);
}

std::optional<QList<Geometry*>> MapContainer::getEditedFeatures(const QString& layerId)
{
    return m_vector->getEditedFeatures(layerId);
}

QString MapContainer::getAllFeaturesWithOrvikFormat()
{
    return m_vector->getAllFeaturesWithOrvikFormat();
}

std::optional<QString> MapContainer::getFeaturesWithOrvikFormatByMapId(const QString& id)
{
    return m_vector->getFeaturesWithOrvikFormatByMapId(id);
}

QString MapContainer::getLatestModifGeomReport()
{
    return m_vector->getLatestModifGeomReport();
}

// --- Pointer and touch input ---

void MapContainer::setTouchPointInput(bool on)
{
    m_input->setTouchPointInput(on);
}

void MapContainer::onPointerLeave()
{
    m_input->onPointerLeave();
}

void MapContainer::cancelInput()
{
    m_input->cancelInput();
}

void MapContainer::onPointerHover(const QPointF& pos)
{
    m_input->onPointerHover(pos);
}

void MapContainer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_input->mousePressEvent(event);
}

void MapContainer::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    m_input->mouseDoubleClickEvent(event);
}

void MapContainer::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    m_input->mouseMoveEvent(event);
}

void MapContainer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    m_input->mouseReleaseEvent(event);
}

void MapContainer::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    m_input->wheelEvent(event);
}

bool MapContainer::sceneEvent(QEvent* event)
{
    if (const std::optional<bool> taken = m_input->touchEvent(event))
        return *taken;
    return QGraphicsObject::sceneEvent(event);
}
