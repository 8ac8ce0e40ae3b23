/*
 * Turns positions from a sensor source or an outside caller into a point in the map's projection,
 * then recentres the map, draws an accuracy circle and places a marker. getGeolocation starts a
 * wait timer, asks permission once and subscribes; readings arrive in onReading and go through
 * convertAndShow to convert and showPosition, whereas setPositionExternal joins at convertAndShow.
 * m_latestReading filters repeats, m_latestPosition gives the heading, and m_mapMoved stops the
 * recentring once the extent has changed by other means. The map manager must be set first, since
 * convert fails without it.
 */
#include "search/position/GeolocationManager.h"

#include "search/position/GeolocationManagerEvent.h"

#include "app/config/CapabilitiesConfig.h"
#include "map/build/MapManagerBase.h"
#include "map/view/MapView.h"
#include "map/markers/MarkerModel.h"
#include "map/markers/MultiMarkerManager.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/render/GeometryStyle.h"
#include "mapcore/vector/GeometryUtils.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapType.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/geo/Projections.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/vector/VectorLayerFactory.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/NumberUtils.h"
#include "protocol/ui/VyAlert.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {

// The part common to the Lambert zones. Longitudes count from the Paris meridian, which is why
// ntfZone can use a central longitude of 0.
const QString NTF = QStringLiteral("+a=6378249.2 +b=6356515 +towgs84=-168,-60,320,0,0,0,0 +pm=paris +units=m +no_defs");

// The four NTF Lambert zones (north, centre, south, Corsica) with their false
// northing; `zoneOffset` adds the zone's million (the "étendu" variants).
QString ntfZone(int zone, bool extended)
{
    // Only y0 is a number, because it is added to; the other parameters go into the definition
    // exactly as written.
    struct Zone {
        const char* lat;
        const char* k;
        const char* x0;
        double y0;
    };
    static const Zone zones[] = {
        {"49.5", "0.999877341", "600000", 200000},
        {"46.8", "0.99987742", "600000", 200000},
        {"44.1", "0.999877499", "600000", 200000},
        {"42.165", "0.99994471", "234.358", 185861.369},
    };
    // Zones count from 1, the array from 0. The index is not checked, so the zone must lie between
    // 1 and 4, as in registerProjections.
    const Zone& z = zones[zone - 1];
    // Extended zone 2 gets 200000 + 2 * 1000000 = 2200000.
    const double y0 = z.y0 + (extended ? zone * 1000000.0 : 0);
    return QStringLiteral("+proj=lcc +lat_1=%1 +lat_0=%1 +lon_0=0 +k_0=%2 +x_0=%3 +y_0=%4 ")
               .arg(QLatin1String(z.lat), QLatin1String(z.k), QLatin1String(z.x0), NumberUtils::toText(y0))
        + NTF;
}

// RGF93 conic conformal zones CC42 to CC50.
QString conicZone(int latitude)
{
    // Latitude 49 gives standard parallels 48.25 and 49.75 and a false northing of (49 - 41) *
    // 1000000 + 200000 = 8200000.
    return QStringLiteral("+proj=lcc +lat_1=%1 +lat_2=%2 +lat_0=%3 +lon_0=3 +x_0=1700000 +y_0=%4 +ellps=GRS80 "
                          "+towgs84=0,0,0,0,0,0,0 +units=m +no_defs")
        .arg(NumberUtils::toText(latitude - 0.75), NumberUtils::toText(latitude + 0.75),
             NumberUtils::toText(latitude), NumberUtils::toText((latitude - 41) * 1000000.0 + 200000));
}

} // namespace

// Starts without a sensor source; positions can still come through setPositionExternal, or from a
// source set later.
GeolocationManager::GeolocationManager(QObject* parent) : GeolocationManager(nullptr, parent) {}

GeolocationManager::GeolocationManager(std::unique_ptr<IPositionSource> source, QObject* parent)
    : IGeolocationManager(parent),
      m_source(std::move(source)),
      m_positionWait(new QTimer(this)),
      m_positionResult(std::make_shared<SearchResultModel>())
{
    m_positionWait->setSingleShot(true);
    m_positionWait->setInterval(POSITION_TIMEOUT_MS);
    connect(m_positionWait, &QTimer::timeout, this, &GeolocationManager::onPositionTimeout);
    registerProjections();
    // This one result object is reused for every position; placeMarker only updates its value and
    // centre.
    m_positionResult->setChampGeo(FAKE_SRM);
    m_positionResult->setName(POSITION_NAME);
}

GeolocationManager::~GeolocationManager()
{
    if (m_source)
        m_source->unsubscribe();
}

void GeolocationManager::registerProjections()
{
    QList<QPair<QString, QString>> definitions;
    definitions << qMakePair(QStringLiteral("EPSG:3857"),
                             QStringLiteral("+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 "
                                            "+units=m +nadgrids=@null +wktext +no_defs"));
    // Zone 2, for instance, registers EPSG:27562 with the plain northing, and EPSG:27572 and
    // EPSG:27582 with the extended one.
    for (int zone = 1; zone <= 4; ++zone) {
        definitions << qMakePair(QStringLiteral("EPSG:2756%1").arg(zone), ntfZone(zone, false));
        definitions << qMakePair(QStringLiteral("EPSG:2757%1").arg(zone), ntfZone(zone, true));
        definitions << qMakePair(QStringLiteral("EPSG:2758%1").arg(zone), ntfZone(zone, true));
    }
    for (int latitude = 42; latitude <= 50; ++latitude)
        definitions << qMakePair(QStringLiteral("EPSG:39%1").arg(latitude), conicZone(latitude));
    // A definition already given by the map core stays; registering again
    // would only drop the transformers built on it.
    for (const auto& [code, definition] : std::as_const(definitions))
        if (!Projections::isDefined(code))
            Projections::define(code, definition);
}

void GeolocationManager::setPositionSource(std::unique_ptr<IPositionSource> source)
{
    if (m_source)
        m_source->unsubscribe();
    m_source = std::move(source);
    // Permission and subscription belong to the source just replaced. The new one is asked and
    // subscribed at the next getGeolocation, not here.
    m_permissionAsked = false;
    m_permissionGranted = false;
    m_subscribed = false;
}

bool GeolocationManager::isSupported() const
{
    return m_source != nullptr || isUsingGPSSocket();
}

bool GeolocationManager::isUsingGPSSocket() const
{
    return CapabilitiesConfig::gpsSensorSocketPortStatic != CapabilitiesConfig::NO_GPS_PORT
        && MapView::operatingSystemName().toLower().contains(QLatin1String("windows"));
}

void GeolocationManager::getGeolocation()
{
    // An explicit request recentres the map even if the user has moved it since the last one.
    m_mapMoved = false;
    if (isUsingGPSSocket()) {
        // With the socket, positions arrive through setPositionExternal, so a request only shows
        // the last one again. An accuracy of -1 means unknown: no zoom to scale and no circle.
        if (m_latestPosition)
            showPosition(*m_latestPosition, -1, -1);
        return;
    }
    VyAlert::infoLight(SEARCHING_MESSAGE);
    // A sensor that never answers (or a refused permission) must not leave
    // the user on "looking" for ever.
    m_positionWait->start();
    // The timer is left running, so without a source the user still gets the unknown position
    // message when it expires.
    if (!m_source) {
        DebugLogger::info(NO_SENSOR_LOG, this, QStringLiteral("getGeolocation"));
        return;
    }
    if (!m_permissionAsked) {
        m_permissionAsked = true;
        // The answer may come after this manager is gone, hence the guarded pointer. A refusal is
        // not asked again for the same source; the timer then ends the wait.
        QPointer<GeolocationManager> self = this;
        m_source->requestPermission([self](bool granted) {
            if (!self || !granted)
                return;
            self->m_permissionGranted = true;
            self->subscribe();
        });
    } else {
        subscribe();
    }
    // Shows the known reading at once. onReading ignores a repeat of it, so a device that stays
    // still would otherwise not bring the map back to its position.
    if (m_latestReading) {
        m_positionWait->stop();
        convertAndShow(m_latestReading->latitude, m_latestReading->longitude, m_latestReading->horizontalAccuracy);
    }
}

bool GeolocationManager::isWaitingForPosition() const
{
    return m_positionWait->isActive();
}

void GeolocationManager::setPositionTimeout(int ms)
{
    // Zero or a negative value restores the default delay.
    m_positionWait->setInterval(ms > 0 ? ms : POSITION_TIMEOUT_MS);
}

void GeolocationManager::onPositionTimeout()
{
    DebugLogger::warn(NO_READING_LOG + QString::number(m_positionWait->interval()), this,
                      QStringLiteral("onPositionTimeout"));
    VyAlert::info(UNKNOWN_POSITION_MESSAGE);
}

void GeolocationManager::subscribe()
{
    // Does nothing before permission is granted or once subscribed, so getGeolocation can call it
    // on each request.
    if (!m_permissionGranted || m_subscribed || !m_source)
        return;
    // Set before calling the source, so that a reading delivered immediately cannot lead back here
    // and subscribe twice.
    m_subscribed = true;
    QPointer<GeolocationManager> self = this;
    m_source->subscribe(UPDATE_INTERVAL_MS, [self](const PositionReading& reading) {
        if (self)
            self->onReading(reading);
    });
}

void GeolocationManager::onReading(const PositionReading& reading)
{
    // The sensor answered: what follows (a position, or why none) is told by the reading.
    m_positionWait->stop();
    // An identical reading causes no redraw. showPosition clears m_latestReading for a point
    // outside the first extent, so such a reading is handled again when repeated.
    if (m_latestReading && *m_latestReading == reading)
        return;
    m_latestReading = reading;
    convertAndShow(reading.latitude, reading.longitude, reading.horizontalAccuracy);
}

void GeolocationManager::setPositionExternal(double lat, double lon, double accuracy)
{
    // Neither the wait timer nor m_latestReading is touched: both serve the sensor source only.
    convertAndShow(lat, lon, accuracy);
}

void GeolocationManager::setDirectionExternal(double) {}

void GeolocationManager::convertAndShow(double lat, double lon, double accuracy)
{
    const std::optional<QPointF> point = convert(lat, lon);
    if (!point)
        return;
    // Only a positive accuracy is a length to convert; zero or a negative marker value passes
    // through unchanged as the radius.
    showPosition(*point, accuracy, accuracy > 0 ? mapRadius(lat, lon, accuracy, *point) : accuracy);
}

double GeolocationManager::mapRadius(double lat, double lon, double metres, const QPointF& point) const
{
    // The map's units along the parallel: degrees, or metres that the
    // projection stretches away from its true-scale lines.
    const double phi = qDegreesToRadians(lat);
    const double cosLat = std::cos(phi);
    // Near a pole the parallel shrinks to a point and the division below would blow up, so the
    // metres are used as they are.
    if (cosLat < 1e-6)
        return metres;
    // The radius of the parallel on the WGS84 ellipsoid.
    const double sinLat = std::sin(phi);
    const double normal = EARTH_RADIUS_M / std::sqrt(1 - WGS84_E2 * sinLat * sinLat);
    // Steps east by the accuracy and measures the projected distance. At latitude 60 the
    // parallel's radius is about 3197 km, so 100 m is about 0.0018 degrees, which web Mercator
    // stretches to about 200 map units.
    const double eastLon = lon + qRadiansToDegrees(metres / (normal * cosLat));
    const QPointF east = Projections::transformer(Projections::EPSG_4326, MapContainer::EPSG_CODE)
                             ->forward(QPointF(eastLon, lat));
    const double radius = std::hypot(east.x() - point.x(), east.y() - point.y());
    // A failed projection or a zero distance falls back to the plain metres.
    return std::isfinite(radius) && radius > 0 ? radius : metres;
}

std::optional<QPointF> GeolocationManager::convert(double lat, double lon)
{
    const QString method = QStringLiteral("convert");
    // Also true when a manager is set that is not a MapManagerBase.
    if (!map()) {
        DebugLogger::error(NO_MAP_MANAGER_LOG, this, method);
        return std::nullopt;
    }
    const QString code = MapContainer::EPSG_CODE;
    if (code.isEmpty()) {
        DebugLogger::warn(NO_PROJECTION_LOG, this, method);
        return std::nullopt;
    }
    // A coordinate of exactly 0 counts as no position. This is the one failure here that the user
    // is told about; the others are only logged.
    if (lat == 0 || lon == 0) {
        DebugLogger::error(ZERO_COORDINATES_LOG, this, method);
        VyAlert::info(UNKNOWN_POSITION_MESSAGE);
        return std::nullopt;
    }
    // Through the library from WGS84, datum shift included: for Lambert 93
    // and web Mercator the shift is nil, and other systems need it.
    const std::shared_ptr<const CoordinateTransform> transform = Projections::transformer(Projections::EPSG_4326, code);
    // Longitude goes first, as x. Swapping the two would still give a finite point, only in the
    // wrong place, and the check below would not notice.
    const QPointF point = transform->forward(QPointF(lon, lat));
    if (!transform->isValid() || !std::isfinite(point.x()) || !std::isfinite(point.y())) {
        DebugLogger::error(UNKNOWN_PROJECTION_LOG + code, this, method);
        return std::nullopt;
    }
    return point;
}

void GeolocationManager::showPosition(const QPointF& point, double accuracy, double radius)
{
    // Computed before m_latestPosition is overwritten, since the heading runs from the previous
    // point to this one. The first position has no heading.
    const double heading = m_latestPosition
        ? GeometryUtils::convertRadianToDeg(GeometryUtils::getAngle(*m_latestPosition, point))
        : double(NO_HEADING_VALUE);
    m_latestPosition = point;
    GeolocationManagerEvent located;
    // Sent before the map is looked at, so listeners hear of the position even when the map cannot
    // show it.
    dispatchEvent(located);

    MapManagerBase* manager = map();
    if (!manager)
        return;
    const std::optional<MapExtent>& first = manager->firstExtent();
    // Location takes y before x. Outside the first extent, or without one, the map is not
    // recentred, and m_mapMoved then stays true until the next getGeolocation.
    if (!first || !first->contains(Location(point.y(), point.x()))) {
        m_latestReading.reset();
        m_mapMoved = true;
    }
    // While the flag is false, each new position recentres the map, which thus follows the device.
    if (!m_mapMoved) {
        MapContainer* container = manager->mapContainer();
        const std::optional<MapExtent> current = manager->currentExtent();
        std::optional<MapExtent> zoomed;
        if (accuracy > 0 && container && current) {
            MapExtent centred = current->clone();
            centred.recenter(point.x(), point.y());
            zoomed = centred.getCurrentExtentFromScale(qRound(container->mapWidth()), qRound(container->mapHeight()),
                                                       CapabilitiesConfig::geolocationMinScaleStatic);
        }
        // A scale of 0 or a map without size gives an extent of no size, which
        // the server answers with the whole application: centred at the map's scale instead.
        if (zoomed && zoomed->width() > 0 && zoomed->height() > 0 && std::isfinite(zoomed->width())
            && std::isfinite(zoomed->height()))
            manager->setExtent(*zoomed);
        else
            manager->setCenter(point.x(), point.y());
        // Our own move is not the user's.
        m_mapMoved = false;
    }
    // If the circle cannot be drawn, the marker is not placed either. An accuracy of -1 skips the
    // circle and goes straight to the marker.
    if (accuracy != -1 && CapabilitiesConfig::geolocationShowRadiusStatic && !drawAccuracyCircle(point, radius)) {
        DebugLogger::error(DRAW_LAYER_ERROR_LOG, this, QStringLiteral("showPosition"));
        return;
    }
    placeMarker(point, heading);
}

bool GeolocationManager::drawAccuracyCircle(const QPointF& point, double radius)
{
    MapManagerBase* manager = map();
    MapContainer* container = manager ? manager->mapContainer() : nullptr;
    if (!container)
        return false;
    // The previous circle has to go first: besides showing twice, it would make the lookup by id
    // below report success when the new layer was not created.
    if (container->layerManager()->getLayerById(GEOLOC_DRAW_LAYER_ID))
        container->layerManager()->removeLayerById(GEOLOC_DRAW_LAYER_ID);

    PointList ring;
    for (const QPointF& p : getSymbolPointsUnit(radius, point))
        ring << Point::create(p);
    auto* feature = new Feature();
    auto* circle = new PolygonGeometry(feature, ring);
    const quint32 color = CapabilitiesConfig::geolocationColorStatic;
    const GeometryStyle style(color, CapabilitiesConfig::geolocationOpacityStatic, color, CIRCLE_STROKE_WIDTH);
    circle->setGeometryStyle(&style);

    MapTypeOptions options;
    options.put(MapTypeOptions::MAPID, GEOLOC_DRAW_LAYER_ID);
    options.put(MapTypeOptions::INITIAL_FEATURES, QVariant::fromValue(QList<Feature*>{feature}));
    options.put(MapTypeOptions::RENDERER, RendererConstants::EVENT_RENDERER);
    VectorLayerFactory::createFactory()->createNewMapLayer(container, MapType::DRAW_VECTOR, options);
    // Success is judged by whether a layer with this id now exists, not by what the factory
    // returns.
    if (container->layerManager()->getLayerById(GEOLOC_DRAW_LAYER_ID))
        return true;
    // Nothing took the feature.
    if (!feature->getParentLayer())
        delete feature;
    return false;
}

QString GeolocationManager::positionMarkerId() const
{
    return MarkerModel(m_positionResult).markerId();
}

void GeolocationManager::placeMarker(const QPointF& point, double heading)
{
    if (!m_multiMarkerManager) {
        DebugLogger::error(NO_MARKER_REGISTRY_LOG, this, QStringLiteral("placeMarker"));
        return;
    }
    // The result is updated before the MarkerModel is built from it, so the marker carries the new
    // heading and centre.
    m_positionResult->setValue(NumberUtils::toText(heading));
    m_positionResult->setCenterX(point.x());
    m_positionResult->setCenterY(point.y());
    // Kept under the result's own id, so that the next position finds it again.
    m_multiMarkerManager->addMarker(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID, MarkerModel(m_positionResult),
                                    positionMarkerId());
    m_multiMarkerManager->refresh(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID);
}

QList<QPointF> GeolocationManager::getSymbolPointsUnit(double radius, const QPointF& centre)
{
    QList<QPointF> points;
    points.reserve(CIRCLE_POINTS);
    // Runs from 1, so the last point falls at a full turn, due east of the centre: radius 10
    // around (100, 200) ends at about (110, 200). The first point is not repeated to close the
    // ring.
    for (int k = 1; k <= CIRCLE_POINTS; ++k) {
        const double angle = k * (2 * M_PI / CIRCLE_POINTS);
        points << QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    }
    return points;
}

IMapManager* GeolocationManager::mapManager() const
{
    return m_mapManager.data();
}

void GeolocationManager::setMapManager(IMapManager* manager)
{
    // Setting the same manager again must not register a second listener.
    if (manager == m_mapManager)
        return;
    // A manager already destroyed reads as null here and needs no removal. The exchange empties
    // the stored handle, so it cannot be used twice.
    if (m_mapManager)
        m_mapManager->removeEventListener(IMapManager::ON_EXTENT_CHANGED, std::exchange(m_extentListener, {}));
    m_mapManager = manager;
    if (manager)
        m_extentListener
            = manager->addEventListener(IMapManager::ON_EXTENT_CHANGED, this, &GeolocationManager::onExtentChanged);
}

void GeolocationManager::onExtentChanged(Event&)
{
    // Moves made by showPosition can arrive here too, which is why it clears the flag after moving
    // the map.
    m_mapMoved = true;
}

MapManagerBase* GeolocationManager::map() const
{
    // Gives null both for no manager and for one of another type, so callers must test the result.
    return dynamic_cast<MapManagerBase*>(m_mapManager.data());
}

MultiMarkerManager* GeolocationManager::multiMarkerManager() const
{
    return m_multiMarkerManager.data();
}

void GeolocationManager::setMultiMarkerManager(MultiMarkerManager* registry)
{
    // Read afresh for each marker, so it may be set or changed at any time; while it is null,
    // placeMarker logs an error and places nothing.
    m_multiMarkerManager = registry;
}
