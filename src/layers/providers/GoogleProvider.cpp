/*
 * Takes the cache service ID and the possibly null cache from the layer options.
 */
#include "layers/providers/GoogleProvider.h"

GoogleProvider::GoogleProvider(const MapTypeOptions& options, int minZoom, int maxZoom)
    : AbstractMapProvider(minZoom, maxZoom),
      _serviceId(options.getValue(MapTypeOptions::MAPID).toString()),
      _cacheManager(cacheManagerFrom(options))
{
}
