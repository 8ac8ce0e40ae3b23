/*
 * Keeps the map's displayed extent and pixel size, and derives from these two the scale and the
 * conversions between view pixels and map units. setExtent corrects a requested extent, stores it,
 * announces it with an event and hands it to the stacked layers; setSize recomputes it round the
 * same centre. Configurations are started by initialize, and layers join the stack when an
 * INITIALIZED event brings them. Qt's mouse, wheel and touch events are reduced to pointer state
 * and sent out as MapInputEvents through the same dispatcher. Snapping, pasting and export go
 * through the layer and selection managers.
 */
#include "mapcore/MapContainer.h"

#include "mapcore/AddFeaturesMacroCommand.h"
#include "mapcore/BasicVectorLayer.h"
#include "mapcore/ComponentLayerBase.h"
#include "mapcore/DrawVectorLayer.h"
#include "mapcore/Feature.h"
#include "mapcore/FillPattern.h"
#include "mapcore/IDrawVectorLayer.h"
#include "mapcore/IGeometryFormatter.h"
#include "mapcore/LiveObjects.h"
#include "mapcore/SelectionManager.h"
#include "mapcore/SnapMode.h"
#include "mapcore/DisplayNode.h"
#include "mapcore/ICustomTiledProviders.h"
#include "mapcore/IGoogleMapLayer.h"
#include "mapcore/IGoogleProvider.h"
#include "mapcore/ILayerConfiguration.h"
#include "mapcore/IMapProvider.h"
#include "mapcore/ITileCacheLayer.h"
#include "mapcore/IVYServerImageLayer.h"
#include "mapcore/IWMSMapLayer.h"
#include "mapcore/MapEvent.h"
#include "mapcore/MapInputEvent.h"
#include "mapcore/MapTypeOptions.h"
#include "mapcore/MercatorProjection.h"
#include "protocol/DebugLogger.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QLineF>
#include <QPen>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Arguments run north, south, east, west. getExtent falls back on this until an extent is set, so
// getZoom has a value before then, while getCenter and the two conversions still give nothing.
const MapExtent kDefaultExtent(85, -85, 180, -180);

const MercatorProjection& mercator()
{
    static const MercatorProjection projection(0, std::nullopt);
    return projection;
}
}

// A static local, so it exists whenever it is first asked for. The constructor reads the creator,
// which must therefore be set before the containers it is meant for are built.
MapContainer::ComponentLayerCreator& MapContainer::componentLayerCreator()
{
    static ComponentLayerCreator creator;
    return creator;
}

void MapContainer::setComponentLayerCreator(ComponentLayerCreator creator)
{
    componentLayerCreator() = std::move(creator);
}

// The order matters: the layer manager must exist before addLayerAt, and the background goes in
// before the component layer so that it lies beneath. setSize comes last, as it dispatches RESIZED
// and may hand an extent to the layers.
MapContainer::MapContainer(double width, double height, QGraphicsItem* parent)
    : QGraphicsObject(parent),
      m_snapMode(SnapMode::SNAP_POINT),
      m_defaultStyle(std::make_unique<GeometryStyle>(0x5984D1, 0.5, 0x5984D1, 0, 1)),
      m_selectedStyle(0xFF3333, 0.5, 0xFF0000, 0, 1),
      m_editionStyle(0xFFFFFF, 0.5, 0xFF0000, 0, 1),
      m_selectedEditionStyle(0xFFFFFF, 0.5, 0xFF0000, 4, 1),
      m_selectionLayerStyle(0xFFFFFF, 0.5, 0xFF0000, 0, 1, FillPattern::SQUARE)
{
    setFlag(ItemClipsChildrenToShape, true);
    setAcceptedMouseButtons(Qt::LeftButton);
    m_layerManager = std::make_unique<LayerManager>(this);
    m_selectionManager = std::make_unique<SelectionManager>(this);
    addBackground();

    m_componentLayer = componentLayerCreator() ? componentLayerCreator()(this) : nullptr;
    // No creator, or one that returns null, falls back on the base class, so there is a component
    // layer in either case.
    if (!m_componentLayer)
        m_componentLayer = new ComponentLayerBase(this);
    m_componentLayer->setId(COMPONENT_LAYER_ID);
    addLayerAt(m_componentLayer.data(), MapEvent::TOP);

    addEventListener(MapEvent::INITIALIZED, this, &MapContainer::onLayerInitialized);
    addEventListener(MapEvent::ERROR_INITIALIZING, this, &MapContainer::onErrorInitializing);

    setSize(width, height);
}

// The manager is tested because the destructor resets it before deleting the children; a child
// that asks for the draw layer then gets null.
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
    // Works on a copy of the list, since each deleted child takes itself out of childItems().
    for (QGraphicsItem* child : children)
        delete child;
}

// The extent goes first so that setSize finds a centre and a scale to keep; if the size is already
// right, setSize does nothing. Null configurations are skipped, and the options carry the initial
// extent only when there is one.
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
    // A zero width would make getZoom divide by zero; the previous size stays in force.
    if (width == 0 || height == 0) {
        DebugLogger::error(QStringLiteral("width or height == 0"), this, "setSize");
        return;
    }
    if (width == m_mapWidth && height == m_mapHeight)
        return;

    MapExtent extent = getExtent();
    // Keeps the centre and the units per pixel, so a larger widget shows more map. An extent from
    // west 0 to east 1000 on 500 pixels has z = 2 and centre 500; at 800 pixels it becomes 500 -
    // 800 = -300 to 1300. This must run before m_mapWidth changes, because getZoom divides by it.
    // The height uses the same horizontal scale.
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

    // Sent with the new size in force but the old extent still stored: in the example above, a
    // listener that calls getZoom here reads 1000 / 800 = 1.25, and 2 again once the recomputed
    // extent is stored.
    MapEvent resized(MapEvent::RESIZED, {QVariant::fromValue(QList<double>{width, height}), oldSize});
    dispatchEvent(resized);
    resizeBackground(width, height);
    // With no extent set so far, this makes the default extent the current one.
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

// The correction is computed against the old extent; the new one is then stored before the event
// goes out, so listeners and convertSysToView already work in the new view. Layers get the extent
// even when it is unchanged and no event is sent, and resetExtent relies on that.
void MapContainer::setExtent(const MapExtent& extent, bool useTransitions)
{
    const MapExtent valid = getValidExtent(extent);
    const std::optional<MapExtent> previous = m_extent;
    m_extent = valid;

    // The first event carries one value, the extent; later ones add the previous extent, the
    // transition flag and the old corner.
    if (!previous || previous->toString() != valid.toString()) {
        QVariantList values{QVariant::fromValue(valid)};
        // With z = 2, an old west of 0 and a new west of 100 put the old corner at x = -50, that
        // is 50 pixels off the left edge.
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
        // Google layers take degrees of latitude and longitude, the others the extent as stored.
        if (dynamic_cast<IGoogleMapLayer*>(layer))
            layer->setExtent(extentForGoogle(valid));
        else
            layer->setExtent(valid);
    }
}

// Only two opposite corners are converted, from Mercator x and y to latitude and longitude; they
// fix all four sides.
MapExtent MapContainer::extentForGoogle(const MapExtent& extent) const
{
    const Location ne = mercator().inverseMercator(extent.east, extent.north);
    const Location sw = mercator().inverseMercator(extent.west, extent.south);
    return MapExtent(ne.lat, sw.lat, ne.lon, sw.lon);
}

// Runs the current extent through getValidExtent and on to the layers again; setConstraints uses
// it to apply new limits.
void MapContainer::resetExtent()
{
    if (m_extent)
        setExtent(*m_extent);
}

void MapContainer::refreshLayersExtent(const std::optional<QStringList>& excludedIds)
{
    // No list means no refresh, while an empty list excludes nothing and refreshes each layer.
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

// Stores an extent reported by the map, without getValidExtent and without passing it on to the
// layers. The event differs from setExtent's: third comes a flag telling whether there is a
// corner, then the corner, then a closing true. A first extent is stored without an event.
void MapContainer::setExtentFromMap(const MapExtent& extent)
{
    // An answer without its extent reads as zeros: the view would collapse.
    if (!(extent.width() > 0 && extent.height() > 0 && std::isfinite(extent.width())
          && std::isfinite(extent.height()))) {
        DebugLogger::warn(EMPTY_MAP_EXTENT + extent.toString(), this, "setExtentFromMap");
        return;
    }
    // Extents that isEqualsNotStrict takes for equal raise no event, yet the new one is stored all
    // the same.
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

// Not a pure check: besides returning the corrected extent, it may shift the displayed image of
// the server image layers. The layers' own constraint is applied first, the first layer to give
// one deciding, and the overall constraint is then applied to that result.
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
        // dx and dy are the gaps between the extent and the constraint, 0 as soon as they overlap
        // or touch, so an extent partly outside is left alone. With a constraint ending at east
        // 100, an extent from 130 to 230 has dx = 30 and moves to 100 to 200. Its size does not
        // change.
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
            // These conversions use the extent still in force, as setExtent has not stored the new
            // one yet; before an extent is set they give nothing and the result is not moved.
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
    // The first call wins; later ones change nothing, even with other values.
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

// Map units per pixel, taken from the width alone, so a larger value means a view further out:
// 1000 units on 500 pixels give 2.
double MapContainer::getZoom() const
{
    const MapExtent e = getExtent();
    return (e.east - e.west) / m_mapWidth;
}

// A discrete level, unlike getZoom. Layers are asked in the manager's order and the first that can
// answer decides: a custom tiled provider by the rounded zoom of the coordinate it finds for the
// view's two corners, a Google layer by its own zoom. A tiled provider that fails is logged and
// the next layer tried; -1 means that none answered.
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

// x holds the north-south span and y the east-west one.
QPointF MapContainer::getSysSize() const
{
    const MapExtent e = getExtent();
    return QPointF(e.north - e.south, e.east - e.west);
}

// Pixels count down from the top while north grows upwards, hence m_mapHeight - y. With west 0,
// south 0, z = 2 and a widget 400 pixels high, pixel (100, 100) gives (200, (400 - 100) * 2) =
// (200, 600).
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

// Measured from the north edge, where convertViewToSys starts from the south. The two are inverse
// when the extent is m_mapHeight * z high, as setSize builds it: with north at 800, (200, 600)
// goes back to (200 / 2, (800 - 600) / 2) = (100, 100).
std::optional<QPointF> MapContainer::convertSysToView(const std::optional<QPointF>& p) const
{
    if (!p) {
        DebugLogger::error(QStringLiteral("Impossible de convertir en View (p null)"), this, "convertSysToView");
        return std::nullopt;
    }
    if (!m_extent)
        return std::nullopt;
    const MapExtent& e = *m_extent;
    const double z = (e.east - e.west) / m_mapWidth;
    return QPointF((p->x() - e.west) / z, (e.north - p->y()) / z);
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

// Only Google and tile cache layers are touched. For a Google type nothing happens without a
// Google layer, and the tile layers are hidden only on request. Otherwise the Google layer is
// hidden and the tile layer whose id equals name, whatever the case, is shown while the other tile
// layers are hidden; if no id matches, they all are.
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

// The first visible tile cache layer in the manager's order, or a null string.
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

// position is an index in the manager's layer list, not a layer id; one out of range changes
// nothing here, and getLayerAlphaById answers it with NaN.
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
    // A new child is drawn above its siblings, so the white sheet is moved beneath the first one.
    if (children.size() > 1 && children.first() != m_background)
        m_background->stackBefore(children.first());
}

void MapContainer::resizeBackground(double width, double height)
{
    if (m_background)
        m_background->setRect(0, 0, width, height);
}

// The cursor moves only when there is an older entry to show: at 2 of three entries it goes to 1,
// at 0 it stays.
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

// Takes the displayed size once, on first entering a scene; the scene() test leaves out the notice
// sent on removal, and m_placed leaves out later scenes.
QVariant MapContainer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged && !m_placed && scene()) {
        m_placed = true;
        onResize();
    }
    return QGraphicsObject::itemChange(change, value);
}

// An event without a layer is ignored; event.index is the position handed on to the manager.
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

namespace {
// One formatter serves all containers. geometryFormatter hands out a plain pointer owned by this
// slot, so callers must not keep it across a change of formatter; it is null before the first is
// set.
std::shared_ptr<IGeometryFormatter>& formatterSlot()
{
    static std::shared_ptr<IGeometryFormatter> formatter;
    return formatter;
}

const QString kCountMessage = QStringLiteral("Nombre de features à traiter: ");
}

void MapContainer::setGeometryFormatter(std::shared_ptr<IGeometryFormatter> formatter)
{
    formatterSlot() = std::move(formatter);
}

IGeometryFormatter* MapContainer::geometryFormatter()
{
    return formatterSlot().get();
}

// The tests run from strongest to weakest: selection layer, being drawn, edition, selected,
// default. So a selected geometry still being drawn keeps the default style, and one in an edition
// feature does not take m_selectedStyle. The first case also gives the geometry the address of a
// member of this container. geometry must not be null.
GeometryStyle MapContainer::getGeometryStyle(Geometry* geometry)
{
    if (geometry->isPartOfSelectionLayer()) {
        geometry->setFinalGeometryStyle(&m_selectionLayerStyle);
        return m_selectionLayerStyle;
    }
    if (geometry->isBeingDrawn())
        return *m_defaultStyle;
    Feature* feature = geometry->parentFeature();
    if (feature && feature->isEdition())
        return geometry->isSelected() ? m_selectedEditionStyle : m_editionStyle;
    if (geometry->isSelected())
        return m_selectedStyle;
    return *m_defaultStyle;
}

void MapContainer::modifyFillColorOnSelection(quint32 color)
{
    for (Feature* f : m_selectionManager->getItems()) {
        // Features of the selection layer are left out, as getGeometryStyle gives them a style of
        // their own.
        if (f->isPartOfSelectionLayer())
            continue;
        f->modifyFillColor(color);
        f->redrawMe();
    }
}

void MapContainer::modifyLineWidthOnSelection(int width)
{
    for (Feature* f : m_selectionManager->getItems()) {
        if (f->isPartOfSelectionLayer())
            continue;
        f->modifyLineWidth(width);
        f->redrawMe();
    }
}

std::optional<PointReference> MapContainer::getBestSnapPoint(const QPointF& point)
{
    if (m_snapMode == SnapMode::SNAP_NONE)
        return std::nullopt;
    const std::optional<QPointF> view = convertSysToView(point);
    if (!view)
        return std::nullopt;
    // The snapping distance follows the widget's width. The probe is a child of the map, so its
    // coordinates are view pixels, and it must be deleted on each way out.
    const double side = m_mapWidth * DrawVectorLayer::SNAP_BUFFER;
    // The probe the layers test their geometries against, in pixels.
    auto* probe = new QGraphicsRectItem(view->x() - side / 2, view->y() - side / 2, side, side, this);
    probe->setPen(Qt::NoPen);
    probe->setBrush(QColor(0xFF, 0, 0));
    std::optional<PointReference> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (IMapLayer* layer : m_layerManager->getSnappableLayers()) {
        auto* draw = dynamic_cast<DrawVectorLayer*>(layer);
        if (!draw)
            continue;
        const DrawVectorLayer::SnapAnswer answer = draw->getSnapPoint(point, probe);
        // Nothing can be nearer than 0, so the remaining layers are not asked. Below, the strict
        // comparison lets the earlier layer win a tie.
        if (answer.distance == 0) {
            delete probe;
            return answer.reference;
        }
        if (answer.distance < bestDistance) {
            bestDistance = answer.distance;
            best = answer.reference;
        }
    }
    delete probe;
    return best;
}

// The selection is read by guid; one whose feature is not found is logged and left out, so the
// list can be shorter than the selection.
QList<Feature*> MapContainer::getSelectedFeatures() const
{
    QList<Feature*> features;
    for (const QString& guid : m_selectionManager->getIDs()) {
        if (Feature* f = m_selectionManager->getFeatureHashMap().getFeatureByGuid(guid))
            features.append(f);
        else
            DebugLogger::warn(QStringLiteral("Impossible de récupérer la feature sélectionnée: ") + guid, this,
                              "getSelectedFeatures");
    }
    return features;
}

QList<Feature*> MapContainer::copiedFeatures() const
{
    return LiveObjects::of(m_copiedFeatures);
}

void MapContainer::setCopiedFeatures(const QList<Feature*>& features)
{
    m_copiedFeatures = LiveObjects::watch(features);
}

// The copy holds pointers to the original features, which are cloned only here, so a paste shows
// them as they are now and can be repeated. Originals deleted since then are warned about and
// dropped from the copy; nothing is pasted if none is left or there is no drawing layer to receive
// them.
void MapContainer::pasteSelection(CommandManager* commandManager)
{
    if (m_copiedFeatures.isEmpty())
        return;
    const QList<Feature*> copied = copiedFeatures();
    if (copied.size() < m_copiedFeatures.size()) {
        DebugLogger::warn(COPY_GONE, this, "pasteSelection");
        // Removes the entries whose feature is gone, so the next paste does not warn about them
        // again.
        m_copiedFeatures.removeAll(QPointer<Feature>());
        if (copied.isEmpty())
            return;
    }
    auto* layer = dynamic_cast<DrawVectorLayer*>(m_layerManager->getSelectedOrTopDrawLayer());
    if (!layer) {
        DebugLogger::warn(QStringLiteral("Aucun layer de dessin pour coller la sélection"), this, "pasteSelection");
        return;
    }
    auto macro = std::make_shared<AddFeaturesMacroCommand>(commandManager, layer);
    QList<Feature*> clones;
    for (Feature* f : copied) {
        Feature* clone = f->clone();
        if (!clone)
            continue;
        // Marked as added before the clones go into the macro; getEditedFeatures leaves such
        // geometries out.
        for (Geometry* g : clone->geometries())
            g->setIsAdded(true);
        clones.append(clone);
    }
    macro->setFeatures(clones);
    macro->endMacro();
    // The pasted clones replace the selection, once the macro is closed.
    m_selectionManager->selectNone();
    for (Feature* clone : clones)
        m_selectionManager->addSelectable(clone);
}

// Answers three texts in a fixed order: added, edited, deleted. A missing layer or formatter gives
// no list at all. The formatter's report is reset before formatting, so that
// getLatestModifGeomReport does not mix in an earlier export.
std::optional<QStringList> MapContainer::getModGeomFeaturesWithOrvikFormat(const QString& layerId)
{
    auto* layer = dynamic_cast<DrawVectorLayer*>(m_layerManager->getLayerById(layerId));
    if (!layer) {
        DebugLogger::error(
            QStringLiteral("Validation de la modification géométrique, impossible de récupérer une référence vers le layer: ") +
                layerId,
            this, "getModGeomFeaturesWithOrvikFormat");
        return std::nullopt;
    }
    const QList<Feature*> features = layer->getNonEditionFeatures(false);
    DebugLogger::info(kCountMessage + QString::number(features.size()), this, "getModGeomFeaturesWithOrvikFormat");
    IGeometryFormatter* formatter = geometryFormatter();
    if (!formatter) {
        DebugLogger::error(QStringLiteral("Aucun formateur de géométries"), this, "getModGeomFeaturesWithOrvikFormat");
        return std::nullopt;
    }
    formatter->resetLatestReport();
    const QString added = formatter->formatFeatures(features, IGeometryFormatter::MODE_ADDED);
    const QString edited = formatter->formatFeatures(features, IGeometryFormatter::MODE_EDITED);
    QString deleted = QStringLiteral("");
    const QStringList references = layer->deleteFeaturesReferences();
    if (references.isEmpty()) {
        DebugLogger::info(QStringLiteral("Aucune géométrie DELETE à formatter"), this,
                          "getModGeomFeaturesWithOrvikFormat");
    } else {
        QList<Feature*> gone;
        for (const QString& guid : references) {
            Feature* f = m_selectionManager->getFeatureHashMap().getFeatureByGuid(guid);
            // Deleted features are looked up by guid; one not found, one in edition or one with id
            // -1 is left out of the text.
            if (f && !f->isEdition() && f->id() != -1)
                gone.append(f);
        }
        deleted = formatter->formatDeletedFeatures(gone);
    }
    return QStringList{added, edited, deleted};
}

// Answers geometries, not features: those edited but not added, so a new geometry that was edited
// afterwards is left out.
std::optional<QList<Geometry*>> MapContainer::getEditedFeatures(const QString& layerId)
{
    auto* layer = dynamic_cast<DrawVectorLayer*>(m_layerManager->getLayerById(layerId));
    if (!layer) {
        DebugLogger::error(
            QStringLiteral("Validation de la modification géométrique, impossible de récupérer une référence vers le layer: ") +
                layerId,
            this, "getEditedFeatures");
        return std::nullopt;
    }
    const QList<Feature*> features = layer->getNonEditionFeatures(false);
    DebugLogger::info(kCountMessage + QString::number(features.size()), this, "getEditedFeatures");
    QList<Geometry*> edited;
    for (Feature* f : features)
        for (Geometry* g : f->geometries())
            if (g->isEdited() && !g->isAdded())
                edited.append(g);
    return edited;
}

// Hidden layers and the snap, edited-geometry and selection layers are skipped; the features of
// the others are formatted together in one call.
QString MapContainer::getAllFeaturesWithOrvikFormat()
{
    QList<Feature*> features;
    for (IMapLayer* layer : m_layerManager->getLayers()) {
        auto* vector = dynamic_cast<BasicVectorLayer*>(layer);
        if (!vector || !vector->isVisible() || vector->isSnapLayer() || vector->isModGeomLayer() ||
            vector->isSelection())
            continue;
        features += vector->getNonEditionFeatures(true);
    }
    DebugLogger::info(kCountMessage + QString::number(features.size()), this, "getAllFeaturesWithOrvikFormat");
    IGeometryFormatter* formatter = geometryFormatter();
    if (!formatter) {
        DebugLogger::error(QStringLiteral("Aucun formateur de géométries"), this, "getAllFeaturesWithOrvikFormat");
        return QString();
    }
    return formatter->formatFeatures(features, IGeometryFormatter::MODE_FULL);
}

// Unlike getAllFeaturesWithOrvikFormat, this exports a hidden layer too. No answer means an
// unknown id, a layer that is not a VectorLayer, or no formatter.
std::optional<QString> MapContainer::getFeaturesWithOrvikFormatByMapId(const QString& id)
{
    IMapLayer* layer = m_layerManager->getLayerById(id);
    if (!layer) {
        DebugLogger::error(QStringLiteral("Impossible de récupérer le layer ayant comme id: ") + id, this,
                           "getFeaturesWithOrvikFormatByMapId");
        return std::nullopt;
    }
    auto* vector = dynamic_cast<VectorLayer*>(layer);
    if (!vector) {
        DebugLogger::error(QStringLiteral("La couche ") + id + QStringLiteral(" n'est pas une couche Vector. Abandon de l'export"),
                           this, "getFeaturesWithOrvikFormatByMapId");
        return std::nullopt;
    }
    const QList<Feature*> features = vector->getNonEditionFeatures(true);
    DebugLogger::info(kCountMessage + QString::number(features.size()), this, "getFeaturesWithOrvikFormatByMapId");
    IGeometryFormatter* formatter = geometryFormatter();
    if (!formatter) {
        DebugLogger::error(QStringLiteral("Aucun formateur de géométries"), this, "getFeaturesWithOrvikFormatByMapId");
        return std::nullopt;
    }
    return formatter->formatFeatures(features, IGeometryFormatter::MODE_FULL);
}

// A missing formatter and a missing summary give the same message, so the caller receives a text
// in each case.
QString MapContainer::getLatestModifGeomReport()
{
    IGeometryFormatter* formatter = geometryFormatter();
    const std::optional<QString> summary = formatter ? formatter->latestReportSummary() : std::nullopt;
    if (!summary) {
        DebugLogger::warn(QStringLiteral("Impossible de récupérer le rapport de modification géométrique"), this,
                          "getLatestModifGeomReport");
        return QStringLiteral("Création du rapport échouée");
    }
    return *summary;
}

// Both halves are needed: Qt sends touches only to items that accept them, and sceneEvent refuses
// them while the flag is off.
void MapContainer::setTouchPointInput(bool on)
{
    m_touchPointInput = on;
    setAcceptTouchEvents(on);
}

void MapContainer::onPointerLeave()
{
    MapInputEvent event(MapInputEvent::MOUSE_LEAVE, m_pointer.value_or(QPointF()));
    dispatchEvent(event);
}

// Ends what is under way as if released, but marked cancelled: touches first, then the mouse. The
// state is cleared before the event is dispatched, so a listener that calls back in finds no press
// left to cancel, and resetting m_mouseClicks keeps the broken press out of a double click.
void MapContainer::cancelInput()
{
    cancelTouches();
    if (!m_mouseDown)
        return;
    // The platform's own button release may follow: with no press under way it is ignored.
    m_mouseDown = false;
    m_doubleClickPending = false;
    m_mouseClicks.reset();
    MapInputEvent up(MapInputEvent::MOUSE_UP, m_pointer.value_or(QPointF()));
    up.cancelled = true;
    dispatchEvent(up);
}

void MapContainer::onPointerHover(const QPointF& pos)
{
    m_pointer = pos;
    dispatchPointer(MapInputEvent::MOUSE_MOVE, pos, Qt::NoModifier);
}

void MapContainer::dispatchPointer(const QString& type, const QPointF& pos, Qt::KeyboardModifiers modifiers,
                                   QGraphicsItem* related)
{
    MapInputEvent event(type, pos, modifiers);
    event.relatedObject = related;
    dispatchEvent(event);
}

// Items come topmost first, so this is the uppermost one at the point that is neither the map nor
// inside it; it tells a roll-out what the pointer went onto.
QGraphicsItem* MapContainer::itemOutsideAt(const QPointF& scenePos) const
{
    if (!scene())
        return nullptr;
    const QList<QGraphicsItem*> items = scene()->items(scenePos);
    for (QGraphicsItem* item : items)
        if (item != this && !isAncestorOf(item))
            return item;
    return nullptr;
}

// State is set before the dispatch, so a listener may call cancelInput and find the press. Other
// buttons are ignored and left to the items beneath.
void MapContainer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_pointer = event->pos();
    m_mouseRolledOut = false;
    m_mouseDown = true;
    m_doubleClickPending = false;
    m_mouseClicks.press(event->pos());
    dispatchPointer(MapInputEvent::MOUSE_DOWN, event->pos(), event->modifiers());
}

void MapContainer::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // The second press of a double click is a press of its own; the double
    // click follows its release, as the platform reports it, when the map's
    // own rule agrees.
    mousePressEvent(event);
    if (event->isAccepted()) {
        // Set after mousePressEvent, which clears it. mouseReleaseEvent then sends the double
        // click at this press's position.
        m_doubleClickPending = true;
        m_doubleClickPos = event->pos();
    }
}

void MapContainer::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    m_pointer = event->pos();
    if (m_mouseDown)
        m_mouseClicks.move(event->pos());
    dispatchPointer(MapInputEvent::MOUSE_MOVE, event->pos(), event->modifiers());
    const bool inside = boundingRect().contains(event->pos());
    // While the button is held, Qt keeps sending moves from outside. On a map 800 wide, going to
    // 810 sends ROLL_OUT, 820 does not, and coming back to 790 arms it again.
    if (!inside && !m_mouseRolledOut) {
        m_mouseRolledOut = true;
        dispatchPointer(MapInputEvent::ROLL_OUT, event->pos(), event->modifiers(), itemOutsideAt(event->scenePos()));
    } else if (inside) {
        m_mouseRolledOut = false;
    }
}

void MapContainer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pointer = event->pos();
    // The press was cancelled: this is the platform letting go of its button.
    if (!m_mouseDown)
        return;
    m_mouseDown = false;
    // release stands first so that the click tracker sees this release even when no double click
    // is pending; && would skip it the other way round.
    const bool doubleClick = m_mouseClicks.release(event->pos()) && m_doubleClickPending;
    m_doubleClickPending = false;
    dispatchPointer(MapInputEvent::MOUSE_UP, event->pos(), event->modifiers());
    if (doubleClick)
        dispatchPointer(MapInputEvent::DOUBLE_CLICK, m_doubleClickPos, event->modifiers());
}

void MapContainer::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (event->orientation() != Qt::Vertical) {
        event->ignore();
        return;
    }
    event->accept();
    m_pointer = event->pos();
    // The platform counts lines, three for a notch of 120; finer wheels add up.
    constexpr int unitsPerLine = 40;
    // Two turns of 30 give 0 lines with 30 left, then 60 / 40 = 1 line with 20 left. Division cuts
    // towards zero, so -50 gives -1 line and leaves -10, and both directions behave alike.
    m_wheelRemainder += event->delta();
    const int lines = m_wheelRemainder / unitsPerLine;
    m_wheelRemainder -= lines * unitsPerLine;
    if (lines == 0)
        return;
    MapInputEvent wheel(MapInputEvent::MOUSE_WHEEL, event->pos(), event->modifiers());
    wheel.delta = lines;
    dispatchEvent(wheel);
}

// Accepting TouchBegin is what makes Qt deliver the rest of the sequence to this item; with touch
// input off, the touch is refused.
bool MapContainer::sceneEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (!m_touchPointInput) {
            event->ignore();
            return false;
        }
        relayTouch(static_cast<QTouchEvent*>(event));
        event->accept();
        return true;
    default:
        return QGraphicsObject::sceneEvent(event);
    }
}

void MapContainer::relayTouch(QTouchEvent* event)
{
    // Fingers still counted when a sequence begins are the ones whose end was
    // lost: they end cancelled, as on a cancel.
    if (event->type() == QEvent::TouchCancel || event->type() == QEvent::TouchBegin)
        cancelTouches();
    if (event->type() == QEvent::TouchCancel)
        return;
    // Stationary fingers fall to the default case and send nothing.
    for (const QEventPoint& point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            touchBegan(point.id(), point.position());
            break;
        case QEventPoint::Updated:
            touchMoved(point.id(), point.position(), point.scenePosition());
            break;
        case QEventPoint::Released:
            touchEnded(point.id(), point.position(), false);
            break;
        default:
            break;
        }
    }
}

void MapContainer::cancelTouches()
{
    // The ids are copied because touchEnded erases from m_touches; a touch that a listener has
    // ended meanwhile is skipped there.
    QList<int> ids = m_touches.keys();
    std::sort(ids.begin(), ids.end());
    for (int id : std::as_const(ids))
        touchEnded(id, m_touches.value(id).last, true);
}

void MapContainer::dispatchTouch(const QString& type, int id, const QPointF& pos, QGraphicsItem* related,
                                 bool cancelled)
{
    MapInputEvent event(type, pos);
    event.cancelled = cancelled;
    event.touchPointId = id;
    event.isPrimaryTouchPoint = id == m_primaryTouchId;
    event.relatedObject = related;
    dispatchEvent(event);
}

// The first finger down is the primary one. Further fingers make the sequence multi-touch, which
// rules out a double tap until all are lifted. If finger 1 lifts while 2 stays and 3 comes down,
// there is no primary finger, as a new one is chosen only when m_touches is empty.
void MapContainer::touchBegan(int id, const QPointF& pos)
{
    if (m_touches.contains(id))
        return;
    if (m_touches.isEmpty()) {
        m_primaryTouchId = id;
        m_multiTouchSequence = false;
        m_touchTaps.press(pos);
    } else {
        m_multiTouchSequence = true;
        m_touchTaps.reset();
    }
    m_touches.insert(id, TouchPoint{pos});
    if (id == m_primaryTouchId)
        m_pointer = pos;
    dispatchTouch(MapInputEvent::TOUCH_BEGIN, id, pos);
}

void MapContainer::touchMoved(int id, const QPointF& pos, const QPointF& scenePos)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    it->last = pos;
    if (id == m_primaryTouchId) {
        m_pointer = pos;
        m_touchTaps.move(pos);
    }
    dispatchTouch(MapInputEvent::TOUCH_MOVE, id, pos);

    // Looked up again because the listeners of TOUCH_MOVE may have cancelled the touches, which
    // would leave the old iterator dangling.
    it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    const bool inside = boundingRect().contains(pos);
    if (!inside && !it->rolledOut) {
        it->rolledOut = true;
        dispatchTouch(MapInputEvent::TOUCH_ROLL_OUT, id, pos, itemOutsideAt(scenePos));
    } else if (inside) {
        it->rolledOut = false;
    }
}

void MapContainer::touchEnded(int id, const QPointF& pos, bool cancelled)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    // Erased before an event goes out, so a cancel from a listener cannot end the same touch
    // twice.
    m_touches.erase(it);
    // A cancelled touch, or one of a multi-touch sequence, is passed to the tap tracker as not
    // valid for a tap.
    const bool doubleTap = m_touchTaps.release(pos, !cancelled && !m_multiTouchSequence);
    if (id == m_primaryTouchId)
        m_pointer = pos;
    dispatchTouch(MapInputEvent::TOUCH_END, id, pos, nullptr, cancelled);
    // Cleared only now, since dispatchTouch compares against it to mark TOUCH_END as primary.
    if (id == m_primaryTouchId)
        m_primaryTouchId = -1;
    if (doubleTap) {
        // The tap count starts afresh, so a third tap does not form another double with the
        // second.
        m_touchTaps.reset();
        dispatchTouch(MapInputEvent::DOUBLE_CLICK, id, pos);
    }
}
