/*
 * Joins TileLayer to a map source that can be built without arguments: the constructor makes the
 * Provider and hands its ownership to the base layer. Each alias at the end picks one provider
 * type, so another source with a default constructor needs only another alias. A source that takes
 * arguments needs a layer class of its own.
 */
#pragma once

#include "layers/providers/OpenStreetMapProvider.h"
#include "layers/tiles/TileLayer.h"
#include "layers/providers/YahooAerialMapProvider.h"
#include "layers/providers/YahooHybridMapProvider.h"
#include "layers/providers/YahooMercatorMapProvider.h"
#include "layers/providers/YahooRoadMapProvider.h"

// A tile layer over a source that needs nothing but itself; the layer adds
// nothing to TileLayer.
template <class Provider>
class ProviderTileLayer : public TileLayer {
public:
    explicit ProviderTileLayer(MapContainer* container, double width = DEFAULT_WIDTH, double height = DEFAULT_HEIGHT,
                               const std::optional<MapExtent>& extent = std::nullopt)
        : TileLayer(container, width, height, std::make_unique<Provider>(), extent)
    {
    }
};

using OpenStreetMapLayer = ProviderTileLayer<OpenStreetMapProvider>;
using YahooRoadMapLayer = ProviderTileLayer<YahooRoadMapProvider>;
using YahooAerialMapLayer = ProviderTileLayer<YahooAerialMapProvider>;
using YahooHybridMapLayer = ProviderTileLayer<YahooHybridMapProvider>;
using YahooMercatorAerialMapLayer = ProviderTileLayer<YahooMercatorMapProvider>;
