#pragma once

#include "layers/tiles/IMapProviderCacheManager.h"
#include "mapcore/layers/MapLayerFactory.h"
#include "protocol/events/EventDispatcher.h"
#include "protocol/net/XmlAnswer.h"

#include <QVariantMap>

#include <any>
#include <memory>

class QTimer;
class XmlLoader;

// Makes the tile layers. A TMS base map ("Serveur TileCache") first gets its
// descriptor: from the layer's local cache while offline, otherwise from the
// network, storing it in that cache on the way; the descriptor's options are
// merged into the layer's before the layer is built. Every creation ends in
// exactly one "mapInitialized" or "errorInitializing" on the map widget.
class TileLayerFactory : public MapLayerFactory {
public:
    static inline const QString XML_DESCRIPTOR_FILE_PREFIX = QStringLiteral("XML_DESCRIPTOR_FILE");
    // How long an offline creation waits for its cache to become ready.
    static constexpr int CACHE_READY_TIMEOUT = 15000;
    static int cacheReadyTimeout();
    // Tests shorten it; 0 or less restores the constant.
    static void setCacheReadyTimeout(int ms);

    static inline const QString LOCAL_PARSE_ERROR = QStringLiteral("Erreur lors du parse du fichier local");
    static inline const QString NO_SERVICE_URL
        = QStringLiteral("Préchargement TileLayer, Aucune URL de service spécifiée");
    static inline const QString NO_TILE_URL = QStringLiteral("Création TileLayer, Aucune URL de service spécifiée");
    static inline const QString UNAVAILABLE_TYPE = QStringLiteral("Création du layer, Type de layer non disponible: ");
    static inline const QString CACHE_NOT_READY
        = QStringLiteral("Préchargement TileLayer, le cache local n'est pas prêt à temps");

    static std::unique_ptr<TileLayerFactory> createFactory();
    // The descriptor's key in the layer's cache.
    static QString descriptorKey(const QString& urlService);

    TileLayerFactory();
    ~TileLayerFactory() override;

    // Builds the layer of that type from the options as they are, reports the
    // outcome and returns the layer, or nothing on failure.
    IMapLayer* createMapLayer(MapContainer* container, const QString& mapType, const MapTypeOptions& options,
                              IRequestHandler* requestHandler = nullptr) override;

    MapCacheManagerPtr currentCacheManager() const { return _currentCacheManager; }
    // The options of the creation, the descriptor merged once read.
    const MapTypeOptions& mapTypeOptions() const { return m_options; }

protected:
    void preloadMapLayer(MapContainer* container, const QString& mapType, const MapTypeOptions& options,
                         IRequestHandler* requestHandler) override;

private:
    void waitForCache();
    void stopWaitingForCache();
    void readDescriptorFromCache();
    void onPersistorDescriptor(const QString& key, const QString& content);
    void continuePreload();
    void loadDescriptor();
    void dropLoader();
    void storeXMLDescriptorFileInCache(const XmlAnswer& document);
    void onDescriptor(const std::any& parsed);
    void buildWithDescriptor(const QVariantMap& descriptor);
    void buildNow();
    // The one error outcome of the creation in progress.
    void failPreload();
    IMapLayer* buildLayer(MapContainer* container, const QString& mapType, const MapTypeOptions& options);

    MapCacheManagerPtr _currentCacheManager;
    std::unique_ptr<XmlLoader> m_loader;
    std::unique_ptr<QTimer> m_cacheTimer;
    ListenerId m_readyListener;
    bool m_waitingForCache = false;
    bool m_outcomeReported = false;
    // Answers that arrive after the factory is gone find it expired.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
