/*
 * Sets up a tile layer that works in degrees under a map in metres, converting extents on the way
 * in and out. Construction ends in either a failure or an initialized event, provided there is a
 * container.
 */
#include "layers/tiles/GoogleMapLayer.h"

#include "layers/providers/GoogleProvider.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/log/DebugLogger.h"

GoogleMapLayer::GoogleMapLayer(MapContainer* container, double width, double height, const MapTypeOptions& options,
                               const MapExtent& extent)
    : TileLayer(container, width, height, std::make_unique<GoogleProvider>(options), toDegrees(extent))
{
    if (!dynamic_cast<GoogleProvider*>(getMapProvider())) {
        failInitializing(NOT_GOOGLE, "GoogleAerialMapLayer");
        return;
    }
    const QVariant key = options.getValue(MapTypeOptions::GOOGLE_API_KEY);
    // An absent key and an empty one are reported with different messages; both leave the object
    // built, with initFailed() true.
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
    // Comes last because listeners receive this layer at once and may read its key and default
    // type.
    if (container) {
        MapEvent initialized(MapEvent::INITIALIZED, {QVariant::fromValue<IMapLayer*>(this)});
        container->dispatchEvent(initialized);
    }
}

GoogleMapLayer::~GoogleMapLayer() = default;

void GoogleMapLayer::failInitializing(const QString& message, const char* method)
{
    // Set before the event goes out, so listeners already see the failure.
    m_initFailed = true;
    DebugLogger::error(message, this, QString::fromLatin1(method));
    if (MapContainer* container = mapContainer()) {
        MapEvent failed(MapEvent::ERROR_INITIALIZING);
        container->dispatchEvent(failed);
    }
}

std::optional<MapExtent> GoogleMapLayer::getConstrainedExtent(const MapExtent& extent)
{
    // The grid must move first, since levelExtent is read from its new state.
    setExtent(toDegrees(extent));
    return toMetres(levelExtent());
}
