/*
 * Keeps a tile grid lined up with a map container's extent. The provider turns an extent into a
 * centre coordinate, the grid is reset on it, and what the grid then shows is compared with what
 * was asked in order to scale or shift it. Container events lead to a new extent, a drag step or a
 * zoom about a point, and that zoom goes through a virtual method so that a derived layer can
 * animate it. The layer owns the provider and the grid works through a plain pointer to it, so the
 * provider has to outlast the grid's use of it.
 */
#include "layers/tiles/TileLayerBase.h"

#include "layers/tiles/TileGrid.h"
#include "mapcore/layers/IGoogleProvider.h"
#include "mapcore/layers/IMapProvider.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/geo/MercatorProjection.h"
#include "protocol/log/DebugLogger.h"

#include <cmath>
#include <stdexcept>

namespace {
const MercatorProjection& mercator()
{
    // Built on first use, then shared by both conversions.
    static const MercatorProjection projection(0, std::nullopt);
    return projection;
}
} // namespace

MapExtent TileLayerBase::toMetres(const MapExtent& degrees)
{
    const QPointF ne = mercator().forwardMercator(degrees.east, degrees.north);
    const QPointF sw = mercator().forwardMercator(degrees.west, degrees.south);
    // MapExtent takes north, south, east, west, so the y values come before the x values.
    return MapExtent(ne.y(), sw.y(), ne.x(), sw.x());
}

MapExtent TileLayerBase::toDegrees(const MapExtent& metres)
{
    const Location ne = mercator().inverseMercator(metres.east, metres.north);
    const Location sw = mercator().inverseMercator(metres.west, metres.south);
    return MapExtent(ne.lat, sw.lat, ne.lon, sw.lon);
}

// The provider must not be null, because placing the first extent reads through it. The grid has
// to exist before the calls that follow, which all write to it, and the container's events are
// connected only once the grid has been placed.
TileLayerBase::TileLayerBase(MapContainer* container, double width, double height,
                             std::unique_ptr<IMapProvider> provider, const std::optional<MapExtent>& extent)
    : MapLayer(container), m_mapProvider(std::move(provider))
{
    m_grid = new TileGrid(DEFAULT_WIDTH, DEFAULT_HEIGHT, true, m_mapProvider.get(), this);
    // Without a container, scale-grid mode is on; a container that forces its extent turns it off.
    setEnableScaleGrid(!(container && container->forceExtent()));
    setSize(width, height);
    if (extent) {
        setExtent(*extent);
    } else {
        MapExtent start(85, -85, 180, -180);
        const QList<Coordinate> limits = m_mapProvider->outerLimits();
        if (limits.size() >= 2) {
            const Location nw = m_mapProvider->coordinateLocation(limits[0]);
            const Location se = m_mapProvider->coordinateLocation(limits[1]);
            // Each side falls back on its own: if only the north limit is not finite, north
            // becomes 85 and the other three keep the provider's values.
            const double north = std::isfinite(nw.lat) ? nw.lat : start.north;
            const double west = std::isfinite(nw.lon) ? nw.lon : start.west;
            const double south = std::isfinite(se.lat) ? se.lat : start.south;
            const double east = std::isfinite(se.lon) ? se.lon : start.east;
            start = MapExtent(north, south, east, west);
        }
        setExtent(start);
    }
    if (container) {
        container->addEventListener(MapEvent::EXTENT_CHANGED, this, &TileLayerBase::onMapExtentChanged);
        container->addEventListener(MapEvent::PANNED, this, &TileLayerBase::onMapPanned);
        container->addEventListener(MapEvent::ZOOMED_BY, this, &TileLayerBase::onZoomedBy);
    }
}

TileLayerBase::~TileLayerBase()
{
    // Stops map events from reaching the layer while it is being taken apart.
    if (MapContainer* container = mapContainer())
        container->removeEventListenersOf(this);
    // The grid goes before the source it reads.
    delete m_grid;
    m_grid = nullptr;
}

QString TileLayerBase::getLabel() const
{
    return m_mapProvider ? m_mapProvider->toString() : QString();
}

void TileLayerBase::setEnableScaleGrid(bool on)
{
    m_enableScaleGrid = on;
    m_grid->smartSmoothContent = on;
}

bool TileLayerBase::isGoogle() const
{
    // Asked of the current provider each time, so the answer follows a provider switch. A null
    // provider gives false.
    return dynamic_cast<IGoogleProvider*>(m_mapProvider.get()) != nullptr;
}

// Works in two stages: the grid is reset on the closest coordinate, then the difference between
// the extent shown and the one asked for is made up by an offset or a scale. If no coordinate is
// found, it logs an error and leaves the tiles as they are.
void TileLayerBase::setExtent(const MapExtent& extent)
{
    MapContainer* container = mapContainer();
    if (container) {
        // The container's size replaces the layer's own before the coordinate is sought, since
        // extentCoordinate depends on m_mapWidth and m_mapHeight. Set this way, no RESIZED event
        // is sent.
        m_grid->setSize(container->mapWidth(), container->mapHeight());
        m_mapWidth = container->mapWidth();
        m_mapHeight = container->mapHeight();
    }
    const std::optional<Coordinate> centre = extentCoordinate(extent);
    if (!centre) {
        DebugLogger::error(QStringLiteral("Impossible de déterminer la Coordinate de l'emprise ") + extent.toString(),
                           this, "setExtent");
        return;
    }
    m_grid->resetTiles(*centre);
    m_grid->setDirty(true);
    // Has to be read after resetTiles, as it measures what the grid really shows.
    MapExtent shown = getExtent();
    MapExtent asked = extent;
    if (isGoogle()) {
        // Both extents must be in the same unit as the container's zoom, by which their
        // differences are divided below.
        shown = toMetres(shown);
        asked = toMetres(asked);
    }
    if (container) {
        if (!m_enableScaleGrid) {
            container->setExtentFromMap(shown);
            // Read after the container has taken the new extent, so that the offset uses the
            // resulting zoom. With a difference of 100 and a zoom of 20, the grid moves by 5.
            const double u = container->getZoom();
            m_grid->setPos((asked.east - shown.east) / u, (asked.north - shown.north) / u);
        } else if (isVisible()) {
            // Showing 800 units where 400 were asked for gives a scale of 2. A hidden layer skips
            // this step and is placed when show() runs.
            const double s = shown.width() / asked.width();
            const double u = container->getZoom();
            const double x = (asked.east - shown.east) / u;
            const double y = (asked.north - shown.north) / u;
            // Grown about its centre, the grid covers the whole view from the
            // view's corner once scaled, and still shows the centre asked for.
            m_grid->setScale(s);
            m_grid->setPos(0, 0);
            // Rounding up avoids a gap at the far edge: a width of 800 at scale 1.5 needs 533.3,
            // so 534 is used and covers 801 once scaled.
            m_grid->resizeTo(QPointF(std::ceil(m_mapWidth / s), std::ceil(m_mapHeight / s)));
            // No buffer is used only when both offsets lie strictly between 0 and 128 and the
            // tiles are not shrunk: x = 40, y = 60, s = 1.2 gives 0, but s = 0.9 gives 1.
            const bool buffer = x >= 128 || x <= 0 || y >= 128 || y <= 0 || s < 1;
            m_grid->setTileBuffer(buffer ? 1 : 0);
        }
    }
    m_grid->setDirty(true);
}

// Measures from the centre with the layer's view size, whereas getExtent uses the grid's corners,
// which scale-grid mode moves by resizing the grid. A view 512 wide with tiles 256 wide reaches
// one column to each side.
MapExtent TileLayerBase::levelExtent()
{
    const Coordinate centre = m_grid->centerCoordinate();
    const double columns = m_mapWidth / 2 / m_grid->tileWidth();
    const double rows = m_mapHeight / 2 / m_grid->tileHeight();
    const Location nw = m_mapProvider->coordinateLocation(centre.left(columns).up(rows));
    const Location se = m_mapProvider->coordinateLocation(centre.right(columns).down(rows));
    return MapExtent(nw.lat, se.lat, se.lon, nw.lon);
}

MapExtent TileLayerBase::getExtent()
{
    if (!m_mapProvider)
        throw std::logic_error(NO_PROVIDER.toStdString());
    const Location nw = m_mapProvider->coordinateLocation(m_grid->topLeftCoordinate());
    const Location se = m_mapProvider->coordinateLocation(m_grid->bottomRightCoordinate());
    return MapExtent(nw.lat, se.lat, se.lon, nw.lon);
}

std::optional<Coordinate> TileLayerBase::extentCoordinate(const MapExtent& extent) const
{
    return locationsCoordinate({extent.northWest(), extent.southEast()});
}

// The result depends on the current view size, so the size must be up to date before the call.
std::optional<Coordinate> TileLayerBase::locationsCoordinate(const QList<Location>& locations) const
{
    return m_mapProvider->locationsCoordinate(locations, m_mapWidth, m_mapHeight);
}

int TileLayerBase::getZoom() const
{
    // A fractional level is rounded down, so 4.9 gives 4; getCenterZoom keeps the fraction.
    return int(std::floor(m_grid->zoomLevel()));
}

Location TileLayerBase::getCenter()
{
    return m_mapProvider->coordinateLocation(m_grid->centerCoordinate());
}

QVariantList TileLayerBase::getCenterZoom()
{
    return {QVariant::fromValue(getCenter()), m_grid->zoomLevel()};
}

// Goes from location to coordinate through the provider, then from coordinate to point through the
// grid, so the result holds only for the grid's present matrix. pointLocation takes the same path
// backwards.
QPointF TileLayerBase::locationPoint(const Location& location, const QGraphicsItem* target)
{
    return m_grid->coordinatePoint(m_mapProvider->locationCoordinate(location), target);
}

Location TileLayerBase::pointLocation(const QPointF& point, const QGraphicsItem* source)
{
    return m_mapProvider->coordinateLocation(m_grid->pointCoordinate(point, source));
}

void TileLayerBase::setCenter(const Location& location)
{
    // The provider's coordinate is brought to the grid's current level, so that recentring does
    // not change the zoom.
    m_grid->resetTiles(m_mapProvider->locationCoordinate(location).zoomTo(m_grid->zoomLevel()));
}

void TileLayerBase::setCenterZoom(const Location& location, double zoom)
{
    if (zoom == m_grid->zoomLevel()) {
        setCenter(location);
        return;
    }
    // With limits of 0 and 18, a request for 25 gives 18.
    const double bounded = std::min(m_grid->maxZoom(), std::max(m_grid->minZoom(), zoom));
    m_grid->resetTiles(m_mapProvider->locationCoordinate(location).zoomTo(bounded));
}

void TileLayerBase::setZoom(double zoom)
{
    if (zoom != m_grid->zoomLevel())
        m_grid->setZoomLevel(std::min(m_grid->maxZoom(), std::max(m_grid->minZoom(), zoom)));
}

// Returns the part of the change that fits: at 17.5 with a maximum of 18, a request for 2 levels
// gives 0.5, and at the limit it gives 0.
double TileLayerBase::boundLevels(double levels) const
{
    const double level = m_grid->zoomLevel();
    return std::min(m_grid->maxZoom(), std::max(m_grid->minZoom(), level + levels)) - level;
}

// The product applies from left to right: the current matrix, a shift of the point to the origin,
// the scale, then the shift back. With the point at x = 100 and a factor of 2, what was at 150
// goes to 50, 100, then 200, while 100 stays in place.
QTransform TileLayerBase::matrixZoomedAbout(double factor, const QPointF& point) const
{
    return m_grid->getMatrix() * QTransform::fromTranslate(-point.x(), -point.y()) *
           QTransform::fromScale(factor, factor) * QTransform::fromTranslate(point.x(), point.y());
}

// Applies the whole change at once and ignores the duration. prepareForZooming and doneZooming
// must enclose the matrix change.
void TileLayerBase::zoomByAbout(double levels, const std::optional<QPointF>& point, std::optional<double>)
{
    const QPointF p = point.value_or(viewCentre());
    const double factor = std::pow(2.0, boundLevels(levels));
    m_grid->prepareForZooming();
    m_grid->setMatrix(matrixZoomedAbout(factor, p));
    m_grid->doneZooming();
}

// The location is first turned into a point under the current matrix, then scaled about and moved
// to the target, or to the view's centre if none is given.
void TileLayerBase::panAndZoomBy(double factor, const Location& location, const std::optional<QPointF>& target,
                                 std::optional<double>)
{
    const QPointF p = locationPoint(location);
    const QPointF t = target.value_or(viewCentre());
    m_grid->prepareForZooming();
    m_grid->setMatrix(m_grid->getMatrix() * QTransform::fromTranslate(-p.x(), -p.y()) *
                      QTransform::fromScale(factor, factor) * QTransform::fromTranslate(t.x(), t.y()));
    m_grid->doneZooming();
}

void TileLayerBase::panBy(double dx, double dy)
{
    // A drag or a zoom in progress keeps control of the matrix, so the request is dropped.
    if (m_grid->panning || m_grid->zooming())
        return;
    // The shift is applied last, so dx and dy are distances in the view whatever the grid's scale.
    m_grid->setMatrix(m_grid->getMatrix() * QTransform::fromTranslate(dx, dy));
}

void TileLayerBase::zoomBy(double direction)
{
    if (m_grid->panning)
        return;
    const double z = m_grid->zoomLevel() + direction;
    // Whole levels move by one, 5 to 6, but a fractional level is rounded away from the start: 5.3
    // zoomed in gives ceil(6.3) = 7.
    const double target = direction < 0 ? std::floor(z) : std::ceil(z);
    m_grid->setZoomLevel(std::min(m_grid->maxZoom(), std::max(m_grid->minZoom(), target)));
}

void TileLayerBase::setSize(double width, double height)
{
    // An unchanged size sends no event. Otherwise the fields and the grid are updated first, so
    // that listeners read the new size.
    if (width == m_mapWidth && height == m_mapHeight)
        return;
    m_mapWidth = width;
    m_mapHeight = height;
    m_grid->resizeTo(QPointF(width, height));
    MapEvent resized(MapEvent::RESIZED, {QVariant::fromValue(QList<double>{width, height})});
    dispatchEvent(resized);
}

// The geometry and extent must be read while the old provider is still in place, since getExtent
// throws without one. The new provider must not be null. The extent is applied again only if the
// geometry differs, and listeners are told once the switch is complete.
void TileLayerBase::setMapProvider(std::unique_ptr<IMapProvider> provider)
{
    const QString oldGeometry = m_mapProvider ? m_mapProvider->geometry() : QString();
    const MapExtent extent = getExtent();
    // The grid lets the old source go before it is destroyed.
    std::unique_ptr<IMapProvider> old = std::move(m_mapProvider);
    m_mapProvider = std::move(provider);
    m_grid->setMapProvider(m_mapProvider.get());
    old.reset();
    if (m_mapProvider->geometry() != oldGeometry)
        setExtent(extent);
    MapEvent changed(MapEvent::MAP_PROVIDER_CHANGED, {QVariant::fromValue(m_mapProvider.get())});
    dispatchEvent(changed);
}

void TileLayerBase::setNoCachedTileLayers()
{
    m_grid->clearEverything();
}

void TileLayerBase::show()
{
    // Comes first because setExtent scales and places the grid only if the layer is visible.
    MapLayer::show();
    // Hidden, the grid kept the scale and offset of an older extent: a layer
    // shown again is placed on the map's extent of now.
    MapContainer* container = mapContainer();
    if (m_enableScaleGrid && container && container->hasExtent())
        setExtent(isGoogle() ? toDegrees(container->getExtent()) : container->getExtent());
    m_grid->setDirty(true);
}

void TileLayerBase::onMapExtentChanged(MapEvent& event)
{
    if (event.newExtent)
        setExtent(*event.newExtent);
}

void TileLayerBase::onMapPanned(MapEvent& event)
{
    // Drag steps are not followed while hidden.
    if (isVisible())
        m_grid->mouseDragged(event);
}

void TileLayerBase::onZoomedBy(MapEvent& event)
{
    // A NaN delta must be caught before the conversion to int, which is undefined for it. It
    // counts as 0 and so takes the zoom-in path.
    const int delta = std::isnan(event.zoomDelta) ? 0 : int(event.zoomDelta);
    const QPointF point = event.zoomPoint.value_or(viewCentre());
    // At the limit in the requested direction, the point is panned to the centre instead: in a
    // view 800 wide, a point at x = 600 gives a shift of -200. TileLayer overrides panBy to do
    // nothing, so there the event has no effect at the limit.
    if (delta < 0 && m_grid->zoomLevel() > m_grid->minZoom())
        zoomOutAbout(point);
    else if (delta >= 0 && m_grid->zoomLevel() < m_grid->maxZoom())
        zoomInAbout(point);
    else
        panBy(m_mapWidth / 2 - point.x(), m_mapHeight / 2 - point.y());
}
