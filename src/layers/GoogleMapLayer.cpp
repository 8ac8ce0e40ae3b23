#include "layers/GoogleMapLayer.h"

#include "layers/GoogleProvider.h"
#include "mapcore/MapContainer.h"
#include "mapcore/MapEvent.h"
#include "mapcore/MercatorProjection.h"
#include "protocol/DebugLogger.h"

namespace {
const MercatorProjection& mercator()
{
    static const MercatorProjection projection(0, std::nullopt);
    return projection;
}

MapExtent toDegrees(const MapExtent& metres)
{
    const Location ne = mercator().inverseMercator(metres.east, metres.north);
    const Location sw = mercator().inverseMercator(metres.west, metres.south);
    return MapExtent(ne.lat, sw.lat, ne.lon, sw.lon);
}
} // namespace

GoogleMapLayer::GoogleMapLayer(MapContainer* container, double width, double height, const MapTypeOptions& options,
                               const MapExtent& extent)
    : TileLayer(container, width, height, std::make_unique<GoogleProvider>(options), toDegrees(extent))
{
    if (!dynamic_cast<GoogleProvider*>(getMapProvider())) {
        failInitializing(NOT_GOOGLE, "GoogleAerialMapLayer");
        return;
    }
    const QVariant key = options.getValue(MapTypeOptions::GOOGLE_API_KEY);
    if (!key.isValid() || key.isNull()) {
        failInitializing(NO_KEY, "GoogleProvider");
        return;
    }
    if (key.toString().isEmpty()) {
        failInitializing(BAD_KEY, "GoogleProvider");
        return;
    }
    _apiKey = key.toString();
    const QString defaultType = options.getValue(MapTypeOptions::GOOGLE_DEFAULT_MAP_TYPE).toString();
    if (!defaultType.isEmpty())
        _defaultVisibleLayer = defaultType;
    // The key and the default type are stored before this dispatch, so a listener can already read
    // them from the layer.
    if (container) {
        MapEvent initialized(MapEvent::INITIALIZED, {QVariant::fromValue<IMapLayer*>(this)});
        container->dispatchEvent(initialized);
    }
}

GoogleMapLayer::~GoogleMapLayer() = default;

void GoogleMapLayer::failInitializing(const QString& message, const char* method)
{
    m_initFailed = true;
    DebugLogger::error(message, this, QString::fromLatin1(method));
    if (MapContainer* container = mapContainer()) {
        MapEvent failed(MapEvent::ERROR_INITIALIZING);
        container->dispatchEvent(failed);
    }
}

std::optional<MapExtent> GoogleMapLayer::getConstrainedExtent(const MapExtent& extent)
{
    const Location nw = mercator().inverseMercator(extent.west, extent.north);
    const Location se = mercator().inverseMercator(extent.east, extent.south);
    setExtent(MapExtent(nw.lat, se.lat, se.lon, nw.lon));
    const MapExtent shown = levelExtent();
    const QPointF ne = mercator().forwardMercator(shown.east, shown.north);
    const QPointF sw = mercator().forwardMercator(shown.west, shown.south);
    return MapExtent(ne.y(), sw.y(), ne.x(), sw.x());
}
