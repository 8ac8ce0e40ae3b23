/*
 * Finds the level and tile position of an extent from the resolution table in the options, and
 * keeps the rule that drops the deepest levels. The rule is static and so shared by every
 * instance: applyLevelSettings() records what the configuration wants, and each instance's network
 * listener applies it again when availability changes. locationsCoordinate() uses the table only
 * for locally projected sources and leaves the others to the base class.
 */
#include "layers/providers/CustomTiledProviders.h"

#include "mapcore/view/MapContainer.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/RequestManager.h"
#include "protocol/events/SyncManagerEvent.h"

#include <cmath>
#include <limits>

namespace {
// What the configuration asked for: drop the levels while offline, or always.
bool s_ignoreWhenOffline = false;
bool s_ignoreAlways = false;
}

// The second attribute wins: "2" and "3" end with 3 levels dropped at all times, while "2" alone
// drops 2 levels only when offline. Settings are only switched on here; resetLevelSettings()
// switches them off.
void CustomTiledProviders::applyLevelSettings(const QString& tmsLevelsToIgnoreAttribute,
                                              const QString& skipLowTMSLevelsAttribute)
{
    if (!tmsLevelsToIgnoreAttribute.isEmpty()) {
        // Unreadable text gives 0, and findClosestZoomLevel() then drops nothing even with the
        // rule on.
        tmsLevelsToIgnore = tmsLevelsToIgnoreAttribute.toInt();
        s_ignoreWhenOffline = true;
        if (!RequestManager::IS_ONLINE)
            ignoreBottomTMSLevels = true;
    }
    bool ok = false;
    const int skip = skipLowTMSLevelsAttribute.toInt(&ok);
    // Zero, negative or unreadable values leave the first attribute's rule in force.
    if (ok && skip > 0) {
        s_ignoreAlways = true;
        ignoreBottomTMSLevels = true;
        tmsLevelsToIgnore = skip;
    }
}

void CustomTiledProviders::applyNetworkAvailability(bool available)
{
    // Only the switch changes; the number of levels stays as configured for the next time offline.
    ignoreBottomTMSLevels = s_ignoreAlways || (!available && s_ignoreWhenOffline);
}

void CustomTiledProviders::resetLevelSettings()
{
    tmsLevelsToIgnore = 0;
    ignoreBottomTMSLevels = false;
    s_ignoreWhenOffline = false;
    s_ignoreAlways = false;
}

CustomTiledProviders::CustomTiledProviders(MapContainer* container, const MapTypeOptions& options)
    : AbstractMapProvider(0, options.getValue(MapTypeOptions::ZOOMMAX).toInt()), _mapContainer(container)
{
    _url = options.getValue(MapTypeOptions::URL).toString();
    _zoomResolutions = readNumbers(options.getValue(MapTypeOptions::ZOOMRESOLUTIONS));
    const QVariant zoomUrls = options.getValue(MapTypeOptions::ZOOMURLS);
    if (zoomUrls.isValid())
        _zoomUrls = zoomUrls.toStringList();
    _origin = readPair(options.getValue(MapTypeOptions::MAPORIGIN));
    const QVariant maxExtent = options.getValue(MapTypeOptions::MAXEXTENT);
    if (maxExtent.canConvert<MapExtent>())
        _maxExtent = maxExtent.value<MapExtent>();

    const double inf = std::numeric_limits<double>::infinity();
    // Replaces the base class's one-world limits: rows and columns are unbounded here, and only
    // the zoom is limited.
    _topLeftOutLimit = Coordinate(-inf, -inf, 0);
    _bottomRightInLimit = Coordinate(inf, inf, options.getValue(MapTypeOptions::ZOOMMAX).toInt());

    const QString profile = options.getValue(MapTypeOptions::TILECACHEPROFILE).toString();
    if (!profile.isEmpty())
        _profile = profile;
    _serviceId = options.getValue(MapTypeOptions::MAPID).toString();
    _cacheManager = cacheManagerFrom(options);

    // The callback touches static state only and captures no instance. With several instances it
    // runs several times, with the same result.
    m_networkListener = EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, [](Event& event) {
        if (auto* change = dynamic_cast<SyncManagerEvent*>(&event))
            applyNetworkAvailability(change->available());
    });
}

CustomTiledProviders::~CustomTiledProviders()
{
    EventBroker::unsubscribe(SyncManagerEvent::ON_NETWORK_CHANGE, m_networkListener);
}

std::optional<QList<double>> CustomTiledProviders::readNumbers(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<QList<double>>())
        return value.value<QList<double>>();
    if (!value.canConvert<QVariantList>())
        return std::nullopt;
    QList<double> numbers;
    for (const QVariant& item : value.toList()) {
        bool ok = false;
        const double number = item.toDouble(&ok);
        // A NaN holds the place of an unreadable entry, because the index is the level: "10", "x",
        // "2.5" keeps 2.5 at level 2.
        numbers.append(ok ? number : std::numeric_limits<double>::quiet_NaN());
    }
    return numbers;
}

std::optional<QPointF> CustomTiledProviders::readPair(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QPointF>())
        return value.toPointF();
    const std::optional<QList<double>> numbers = readNumbers(value);
    // Numbers after the second are ignored.
    if (!numbers || numbers->size() < 2)
        return std::nullopt;
    return QPointF(numbers->at(0), numbers->at(1));
}

int CustomTiledProviders::getNbTilesConstrained(int level) const
{
    return getNumTilesYAtLevel(level);
}

double CustomTiledProviders::resolution(int level) const
{
    const std::optional<QList<double>> resolutions = getZoomResolutions();
    // Callers rely on NaN here to detect a missing table or a level outside it.
    if (!resolutions || level < 0 || level >= resolutions->size())
        return std::numeric_limits<double>::quiet_NaN();
    return resolutions->at(level);
}

bool CustomTiledProviders::isGlobalProfile() const
{
    return _profile == MapTypeOptions::PROFILE_MERCATOR || _profile == MapTypeOptions::PROFILE_INVERSE;
}

int CustomTiledProviders::getNumTilesYAtLevel(int level) const
{
    if (!_maxExtent)
        return 0;
    const double n = std::abs(_maxExtent->north - _maxExtent->south) / (resolution(level) * TILE_SIZE);
    // Catches both a level without a resolution (NaN) and a resolution of 0 (infinite).
    if (!std::isfinite(n))
        return 0;
    // A partly covered row counts as a whole one: at resolution 1, an extent 1000 units high is
    // 3.9 tiles and gives 4 rows, and 1024 units give exactly 4.
    return n == std::floor(n) ? int(n) : int(std::floor(n)) + 1;
}

int CustomTiledProviders::findClosestZoomLevel(double unitsPerPixel) const
{
    QList<double> resolutions = getZoomResolutions().value_or(QList<double>());
    // Cutting from the end keeps the remaining indexes equal to their levels: 5 resolutions with 2
    // dropped leave levels 0 to 2. Dropping more than there are empties the list, and the result
    // is level 0.
    if (ignoreBottomTMSLevels && tmsLevelsToIgnore > 0)
        resolutions.resize(std::max<qsizetype>(0, resolutions.size() - tmsLevelsToIgnore));
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < resolutions.size(); ++i) {
        const double distance = std::abs(unitsPerPixel - resolutions.at(i));
        // Strictly less, so a tie keeps the coarser level and a NaN entry is passed over.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

std::optional<Coordinate> CustomTiledProviders::locationsCoordinate(const QList<Location>& locations, double width,
                                                                    double height) const
{
    if (!isLocalProjection)
        return AbstractMapProvider::locationsCoordinate(locations, width, height);
    if (locations.size() < 2 || !_origin || !_maxExtent)
        return std::nullopt;
    // A zero size, the default, stands for the current size of the map.
    if (width == 0 || height == 0) {
        const MapContainer* container = _mapContainer.data();
        if (!container)
            return std::nullopt;
        width = container->mapWidth();
        height = container->mapHeight();
    }
    const Location& a = locations.at(0);
    const Location& b = locations.at(1);
    const double dx = std::abs(a.lon - b.lon);
    const double dy = std::abs(a.lat - b.lat);
    // The more demanding axis decides: 4000 by 1000 units in 800 by 500 pixels is 5 against 2, so
    // 5.
    const double unitsPerPixel = std::max(dx / width, dy / height);
    const int level = findClosestZoomLevel(unitsPerPixel);
    const double r = resolution(level);
    // An empty or absent table also ends here, since level 0 then has no resolution.
    if (!std::isfinite(r) || r <= 0)
        return std::nullopt;
    // The spans are absolute, so the centre is right only when the first location is the
    // north-west corner and the second the south-east one.
    const double cx = a.lon + dx / 2;
    const double cy = b.lat + dy / 2;
    // Distance in map units from the top of the pyramid down to the centre. Outside the global
    // profiles the origin is at the bottom, so the top is the height of the rows above it: with
    // origin 0, 4 rows and resolution 2 it is 2048, and a centre at 512 lies 1536 below, which is
    // row 3.
    const double top = isGlobalProfile() ? _maxExtent->north - cy
                                         : getNbTilesConstrained(level) * TILE_SIZE * r + _origin->y() - cy;
    return Coordinate(top / r / tileHeight(), (cx - _origin->x()) / r / tileWidth(), level);
}

MapContainer* CustomTiledProviders::getMapContainer() const
{
    // Null once the container has been destroyed.
    return _mapContainer.data();
}
