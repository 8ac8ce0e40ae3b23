#pragma once

#include "layers/providers/AbstractMapProvider.h"
#include "layers/providers/ICacheableMapProvider.h"
#include "mapcore/layers/IGoogleProvider.h"
#include "mapcore/layers/MapTypeOptions.h"

// The source of the Google layer: no tiles of its own, only the level choice
// over the Google resolutions and the layer's cache.
class GoogleProvider : public AbstractMapProvider, public IGoogleProvider, public ICacheableMapProvider {
public:
    explicit GoogleProvider(const MapTypeOptions& options, int minZoom = MIN_ZOOM, int maxZoom = MAX_ZOOM);

    std::optional<QStringList> getTileUrls(const Coordinate&) override { return std::nullopt; }
    QString toString() const override { return QString(); }

    MapCacheManagerPtr cacheManager() const override { return _cacheManager; }
    void setCacheManager(const MapCacheManagerPtr& manager) override { _cacheManager = manager; }
    QString getCacheServiceID() const override { return _serviceId; }

private:
    QString _serviceId;
    MapCacheManagerPtr _cacheManager;
};
