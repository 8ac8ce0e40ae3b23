#pragma once

#include "layers/IMapProviderCacheManager.h"

#include <QString>

// A tile source that carries its layer's local cache; the grid reads and
// writes the tiles through it, the source itself never does.
class ICacheableMapProvider {
public:
    virtual ~ICacheableMapProvider() = default;

    virtual MapCacheManagerPtr cacheManager() const = 0;
    virtual void setCacheManager(const MapCacheManagerPtr& manager) = 0;
    virtual QString getCacheServiceID() const = 0;
};
