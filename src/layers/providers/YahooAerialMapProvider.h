/*
 * Declares the aerial tile source, which gives a single address per coordinate through the shared
 * base class.
 */
#pragma once

#include "layers/providers/YahooMapProvider.h"

// Yahoo! aerial tiles.
class YahooAerialMapProvider : public YahooMapProvider {
public:
    explicit YahooAerialMapProvider(int minZoom = MIN_ZOOM, int maxZoom = MAX_ZOOM);

    QString toString() const override;
    std::optional<QStringList> getTileUrls(const Coordinate& coordinate) override;
};
