#pragma once

#include "layers/providers/YahooAerialMapProvider.h"

// The aerial tiles under the "Yahoo! Mercator Aerial" layer kind; it fits
// extents as the aerial source does, so that its layer can show them.
class YahooMercatorMapProvider : public YahooAerialMapProvider {
public:
    using YahooAerialMapProvider::YahooAerialMapProvider;
};
