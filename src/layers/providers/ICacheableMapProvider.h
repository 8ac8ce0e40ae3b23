#pragma once

#include "layers/tiles/IMapProviderCacheManager.h"
#include "mapcore/layers/MapTypeOptions.h"

#include <QString>

// A tile source that carries its layer's local cache; the grid reads and
// writes the tiles through it, the source itself never does.
class ICacheableMapProvider {
public:
    virtual ~ICacheableMapProvider() = default;

    virtual MapCacheManagerPtr cacheManager() const = 0;
    virtual void setCacheManager(const MapCacheManagerPtr& manager) = 0;
    virtual QString getCacheServiceID() const = 0;

    // The cache the layer options carry, or none.
    static MapCacheManagerPtr cacheManagerFrom(const MapTypeOptions& options)
    {
        const QVariant value = options.getValue(MapTypeOptions::MAP_CACHE_MANAGER);
        return value.canConvert<MapCacheManagerPtr>() ? value.value<MapCacheManagerPtr>() : nullptr;
    }
};
