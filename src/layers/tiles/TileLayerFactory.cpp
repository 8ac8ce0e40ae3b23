/*
 * Prepares and builds a tile layer in two stages. preloadMapLayer() first gathers the options,
 * through the local cache when its manager asks to be used and by the plain route otherwise; cache
 * waits, cache reads and network loads answer through callbacks. Those paths meet in buildNow() or
 * failPreload(), where m_outcomeReported lets the first one settle the creation. createMapLayer()
 * is the second stage and can also be called directly: buildLayer() picks the class, then the
 * common options are applied and the layer is announced. The callbacks capture the factory itself,
 * so waits and loaders are detached before they are replaced or the factory goes.
 */
#include "layers/tiles/TileLayerFactory.h"

#include "layers/tiles/GoogleMapLayer.h"
#include "layers/providers/ICacheableMapProvider.h"
#include "layers/tiles/MapCacheManagerEvent.h"
#include "layers/tiles/ProviderTileLayer.h"
#include "layers/tiles/TileCacheLayer.h"
#include "layers/tiles/WMSMapLayer.h"
#include "layers/providers/XmlParserTileCache.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapType.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/net/XmlLoader.h"

#include <QTimer>

#include <exception>

namespace {
const char* const ORIGIN = "TileLayerFactory";
// Shared by the factories of the process and read when a wait starts, so a change does not touch a
// wait already running.
int s_cacheReadyTimeout = TileLayerFactory::CACHE_READY_TIMEOUT;
}

int TileLayerFactory::cacheReadyTimeout()
{
    return s_cacheReadyTimeout;
}

void TileLayerFactory::setCacheReadyTimeout(int ms)
{
    s_cacheReadyTimeout = ms > 0 ? ms : CACHE_READY_TIMEOUT;
}

std::unique_ptr<TileLayerFactory> TileLayerFactory::createFactory()
{
    return std::make_unique<TileLayerFactory>();
}

QString TileLayerFactory::descriptorKey(const QString& urlService)
{
    // Reading and storing both take their key from here, so a stored descriptor is found again
    // only under the same service URL text: "abc" gives "XML_DESCRIPTOR_FILE_abc".
    return XML_DESCRIPTOR_FILE_PREFIX + u'_' + urlService;
}

// Constructor and destructor are defined here because the header only forward-declares XmlLoader
// and QTimer, and the unique_ptr members need the complete types to destroy them.
TileLayerFactory::TileLayerFactory() = default;

TileLayerFactory::~TileLayerFactory()
{
    // The ready listener sits in the cache manager, which can outlive the factory, and its
    // callback uses this; it has to be removed while _currentCacheManager is still set.
    stopWaitingForCache();
    dropLoader();
}

void TileLayerFactory::dropLoader()
{
    // The factory may go from within the loader's own report (the map builder
    // moves on to the next layer there): the loader goes later, deaf.
    if (!m_loader)
        return;
    // The request, the event listeners and the extra XML callbacks are separate ways back into
    // this factory, so each is cut before ownership is given up. From release() on, the event loop
    // deletes the loader and m_loader is null, which makes a second call do nothing.
    m_loader->killRequest();
    m_loader->removeAllEventListeners();
    m_loader->additionalXMLCallbacks.clear();
    m_loader.release()->deleteLater();
}

void TileLayerFactory::preloadMapLayer(MapContainer*, const QString&, const MapTypeOptions& options, IRequestHandler*)
{
    // Must come before _currentCacheManager is replaced: stopWaitingForCache() removes the
    // listener from the manager held at that moment, and after the change it would address the
    // wrong one.
    stopWaitingForCache();
    dropLoader();
    // Cleared only once the earlier wait and loader are detached, so that their listeners cannot
    // settle the new creation.
    m_outcomeReported = false;
    _currentCacheManager = ICacheableMapProvider::cacheManagerFrom(options);
    // A manager that is present but not to be used still matters later: the creation takes the
    // plain route, and loadDescriptor() stores the network answer in that cache.
    if (_currentCacheManager && _currentCacheManager->useMe()) {
        if (_currentCacheManager->isInit())
            readDescriptorFromCache();
        else
            waitForCache();
        return;
    }
    continuePreload();
}

void TileLayerFactory::waitForCache()
{
    m_waitingForCache = true;
    // The ready event and the timer compete, and whichever comes first calls
    // stopWaitingForCache(), which disarms the other. The returned id is kept because removal
    // needs it.
    m_readyListener = _currentCacheManager->addEventListener(MapCacheManagerEvent::ON_INIT_COMPLETE, [this](Event&) {
        stopWaitingForCache();
        readDescriptorFromCache();
    });
    // A cache that never opens must not hold the map build forever.
    m_cacheTimer = std::make_unique<QTimer>();
    m_cacheTimer->setSingleShot(true);
    QObject::connect(m_cacheTimer.get(), &QTimer::timeout, [this] {
        // The wait is ended before the failure is reported, so a cache that becomes ready during
        // or after the report no longer starts a read.
        stopWaitingForCache();
        DebugLogger::error(CACHE_NOT_READY, ORIGIN, QStringLiteral("preloadMapLayer"));
        failPreload();
    });
    m_cacheTimer->start(cacheReadyTimeout());
}

void TileLayerFactory::stopWaitingForCache()
{
    // The flag tells whether m_readyListener is currently registered, so the method can be called
    // at any time, also when no wait was ever started.
    if (m_waitingForCache && _currentCacheManager)
        _currentCacheManager->removeEventListener(MapCacheManagerEvent::ON_INIT_COMPLETE, m_readyListener);
    m_waitingForCache = false;
    if (m_cacheTimer) {
        m_cacheTimer->stop();
        // This also runs inside the timer's own timeout handler. Deleting the timer at once would
        // destroy the sender and the running lambda, so it is stopped now and deleted by the event
        // loop.
        m_cacheTimer.release()->deleteLater();
    }
}

void TileLayerFactory::readDescriptorFromCache()
{
    const QString key = descriptorKey(m_options.getValue(MapTypeOptions::URLSERVICE).toString());
    // The callback holds a weak pointer, since a shared one would itself keep m_alive from
    // expiring. It is tested before this is touched.
    std::weak_ptr<int> alive = m_alive;
    _currentCacheManager->getFile(key, [this, alive](const QString& foundKey, const QString& content) {
        if (!alive.expired())
            onPersistorDescriptor(foundKey, content);
    });
}

void TileLayerFactory::onPersistorDescriptor(const QString& key, const QString& content)
{
    std::optional<QVariantMap> descriptor;
    // A null key or null content means there is nothing to parse. Content that is empty but not
    // null still goes to the parser, which decides whether it yields a descriptor.
    if (!key.isNull() && !content.isNull())
        descriptor = XmlParserTileCache::parseTileMap(XmlAnswer::parseText(content).root());
    if (!descriptor) {
        DebugLogger::error(LOCAL_PARSE_ERROR, ORIGIN, QStringLiteral("onPersistorDescriptor"));
        // An unusable local descriptor does not end the creation: a TILECACHE_SERVER layer goes on
        // to the network, another type is built from the options it already has.
        continuePreload();
        return;
    }
    buildWithDescriptor(*descriptor);
}

void TileLayerFactory::continuePreload()
{
    // Only a TILECACHE_SERVER layer needs a descriptor from its service; the other types go
    // straight to the build.
    if (m_mapType == MapType::TILECACHE_SERVER)
        loadDescriptor();
    else
        buildNow();
}

void TileLayerFactory::loadDescriptor()
{
    const QString urlService = m_options.getValue(MapTypeOptions::URLSERVICE).toString();
    DebugLogger::debug(QStringLiteral("Préchargement TileLayer, Url du service: ") + urlService, ORIGIN,
                       QStringLiteral("preloadMapLayer"));
    if (urlService.isEmpty()) {
        DebugLogger::error(NO_SERVICE_URL, ORIGIN, QStringLiteral("preloadMapLayer"));
        failPreload();
        return;
    }
    try {
        dropLoader();
        m_loader = std::make_unique<XmlLoader>(std::make_shared<XmlParserTileCache>());
        // A refused request reports a security and an I/O error, a broken
        // answer an I/O error and then no document: one outcome for all.
        for (const QString& type : {LoaderEvent::IO_ERROR_EVENT, LoaderEvent::SECURITY_ERROR_EVENT})
            m_loader->addEventListener(type, [this](Event&) { failPreload(); });
        // The store callback is added only when the layer has a cache, and before load(), so that
        // it is in place when the document arrives.
        if (_currentCacheManager)
            m_loader->additionalXMLCallbacks.append(
                [this](const XmlAnswer& document) { storeXMLDescriptorFileInCache(document); });
        m_loader->load(urlService, [this](const XmlAnswer&, const std::any& parsed) { onDescriptor(parsed); });
    } catch (const std::exception& e) {
        DebugLogger::error(QStringLiteral("Préchargement TileLayer: ") + QString::fromUtf8(e.what()), ORIGIN,
                           QStringLiteral("preloadMapLayer"));
        failPreload();
    }
}

void TileLayerFactory::storeXMLDescriptorFileInCache(const XmlAnswer& document)
{
    // Only an answer that really is XML is stored, so an error page in another format does not
    // become the descriptor of the next offline start.
    if (!_currentCacheManager || !document.isXml())
        return;
    const QString key = descriptorKey(m_options.getValue(MapTypeOptions::URLSERVICE).toString());
    DebugLogger::info(QStringLiteral("Ecriture du XML_DESCRIPTOR_FILE ") + key, ORIGIN,
                      QStringLiteral("storeXMLDescriptorFileInCache"));
    _currentCacheManager->putFile(key, document.toString());
}

void TileLayerFactory::onDescriptor(const std::any& parsed)
{
    // An empty value means the parser found no descriptor. Otherwise the value must hold a
    // QVariantMap, as any_cast throws on another type.
    if (!parsed.has_value()) {
        failPreload();
        return;
    }
    buildWithDescriptor(std::any_cast<QVariantMap>(parsed));
}

void TileLayerFactory::buildWithDescriptor(const QVariantMap& descriptor)
{
    // Merged before the build because buildLayer() reads its settings, the tile URL among them,
    // from these same options.
    m_options.merge(descriptor);
    buildNow();
}

void TileLayerFactory::buildNow()
{
    if (m_outcomeReported)
        return;
    // Set before createMapLayer(), which reports success or failure itself. If the loader raises
    // an I/O error afterwards, failPreload() finds the flag set and adds no second outcome.
    m_outcomeReported = true;
    m_layer = createMapLayer(m_container.data(), m_mapType, m_options, nullptr);
}

void TileLayerFactory::failPreload()
{
    // A refused request raises two events: the first reports the error and sets the flag, the
    // second returns here.
    if (m_outcomeReported)
        return;
    m_outcomeReported = true;
    onErrorInitializing();
}

IMapLayer* TileLayerFactory::createMapLayer(MapContainer* container, const QString& mapType,
                                            const MapTypeOptions& options, IRequestHandler*)
{
    DebugLogger::debug(QStringLiteral("Création du layer, type de layer: ") + mapType, ORIGIN,
                       QStringLiteral("createMapLayer"));
    DebugLogger::debug(QStringLiteral("Création du layer, options passées: ") + options.toString(), ORIGIN,
                       QStringLiteral("createMapLayer"));
    // A map already set by an earlier step wins over the argument, which is used only when none is
    // held or the held one is gone.
    if (!m_container)
        m_container = container;
    MapContainer* map = m_container.data();
    if (!map) {
        DebugLogger::error(QStringLiteral("Création du layer, aucune carte"), ORIGIN, QStringLiteral("createMapLayer"));
        return nullptr;
    }
    IMapLayer* layer = buildLayer(map, mapType, options);
    // Null means the failure has already been reported on the way, so nothing is reported here.
    if (!layer)
        return nullptr;

    // Opacity, visibility and id are set before INITIALIZED is dispatched, so its listeners meet
    // the layer in its starting state.
    if (options.containsKey(MapTypeOptions::OPACITY))
        layer->setOpacity(options.getValue(MapTypeOptions::OPACITY).toDouble());
    // The presence of the option decides; its value is not read.
    if (options.containsKey(MapTypeOptions::HIDE_LAYER_STARTUP))
        layer->hide();
    layer->setId(options.getValue(MapTypeOptions::MAPID).toString());
    // The Google layer announces itself.
    if (!dynamic_cast<GoogleMapLayer*>(layer)) {
        MapEvent event(MapEvent::INITIALIZED);
        event.mapLayer = layer;
        map->dispatchEvent(event);
    }
    return layer;
}

IMapLayer* TileLayerFactory::buildLayer(MapContainer* map, const QString& mapType, const MapTypeOptions& options)
{
    // Size and extent are read once, at build time, and handed to whichever layer is made. A new
    // branch has to return a layer, or report the error exactly once and return null, because
    // createMapLayer() relies on that.
    const double width = map->mapWidth();
    const double height = map->mapHeight();
    const MapExtent extent = map->getExtent();
    if (mapType == MapType::YAHOO_AERIAL)
        return new YahooAerialMapLayer(map, width, height, extent);
    if (mapType == MapType::YAHOO_HYBRID)
        return new YahooHybridMapLayer(map, width, height, extent);
    if (mapType == MapType::YAHOO_ROAD)
        return new YahooRoadMapLayer(map, width, height, extent);
    if (mapType == MapType::YAHOO_MERCATOR_AERIAL)
        return new YahooMercatorAerialMapLayer(map, width, height, extent);
    if (mapType == MapType::OPENSTREETMAP)
        return new OpenStreetMapLayer(map, width, height, extent);
    if (mapType == MapType::GOOGLE) {
        // An empty key fails here, so that the map never sees a layer that cannot work.
        const QString key = options.getValue(MapTypeOptions::GOOGLE_API_KEY).toString();
        if (key.isEmpty()) {
            // The message separates a key given but empty (BAD_KEY) from an option that is absent
            // (NO_KEY).
            DebugLogger::error(options.containsKey(MapTypeOptions::GOOGLE_API_KEY) ? GoogleMapLayer::BAD_KEY
                                                                                   : GoogleMapLayer::NO_KEY,
                               ORIGIN, QStringLiteral("createMapLayer"));
            onErrorInitializing();
            return nullptr;
        }
        auto* google = new GoogleMapLayer(map, width, height, options, extent);
        if (google->initFailed()) {
            // It has reported the failure itself.
            delete google;
            return nullptr;
        }
        // Switched only once the layer has initialised, so a failed Google layer leaves the map's
        // projection setting alone.
        map->setIsLinearProjection(true);
        return google;
    }
    if (mapType == MapType::WMS_SERVER) {
        auto* wms = new WMSMapLayer(map, width, height, options, extent);
        // A WMS layer gets this setting only when the map's constraints carry zoom resolutions,
        // whereas the TileCache layer below gets it unconditionally.
        if (map->getConstraintResolutions().zoomResolutions)
            wms->setNoCachedTileLayers();
        return wms;
    }
    if (mapType == MapType::TILECACHE_SERVER) {
        map->setIsLinearProjection(true);
        if (options.getValue(MapTypeOptions::URL).toString().isEmpty()) {
            DebugLogger::error(NO_TILE_URL, ORIGIN, QStringLiteral("createMapLayer"));
            onErrorInitializing();
            return nullptr;
        }
        auto* tms = new TileCacheLayer(map, width, height, options, extent);
        tms->setNoCachedTileLayers();
        return tms;
    }
    if (mapType == MapType::MS_AERIAL || mapType == MapType::MS_HYBRID || mapType == MapType::MS_ROAD) {
        // No tile service of that maker is configured in this build.
        DebugLogger::error(UNAVAILABLE_TYPE + mapType, ORIGIN, QStringLiteral("createMapLayer"));
        onErrorInitializing();
        return nullptr;
    }
    DebugLogger::error(UNKNOWN_TYPE + mapType, ORIGIN, QStringLiteral("createMapLayer"));
    onErrorInitializing();
    return nullptr;
}
